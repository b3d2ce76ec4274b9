#pragma once
// The program's log, lamelio.log in the working directory: one line for
// each storage failure, and what the message line can only name in one line
// (a print command's whole error text). It is kept small: an entry that
// would take it past kLogLimit first moves it to lamelio.log.1 (replacing
// the one before), so the newest entries are always in lamelio.log. A log
// that cannot be written is done without.

#include <cstddef>
#include <string_view>

inline constexpr const char* kProgramLogFile = "lamelio.log";
inline constexpr const char* kOlderProgramLogFile = "lamelio.log.1";
inline constexpr std::size_t kLogLimit = 1024 * 1024;

// Appends the text as it stands, after a time stamp and a blank; a text
// longer than kLogLimit keeps its last kLogLimit bytes.
void AppendLogEntry(std::string_view text);
