#pragma once
// Failures that the rooms below the screen toolkit cannot show themselves go
// to one reporter, which the program installs as it installs the terminal
// (ShowMessage: the text on the message line, in a message_mode), and the
// line such a room leaves as it ends the program to one line writer (the
// text at the cursor of the current window, on a line of its own).

#include "text/short_string.h"

// Message modes. Any other mode is a duration: the message stands for
// |mode| x kMsPerUnit milliseconds (150: a second and a half), then the
// message line is given back as it was.
namespace message_mode {
inline constexpr int kStand = -1;   // the message stays on the line
inline constexpr int kWaitKey = 0;  // until a key is waiting (it is not taken)
inline constexpr int kClear = -2;   // the line is blanked (with an empty text)
inline constexpr int kMsPerUnit = 10;
}  // namespace message_mode

using Reporter = void (*)(const ShortString& text, int mode);

void InstallReporter(Reporter reporter);  // nullptr: none (failures are not shown)
void Report(const ShortString& text, int mode);

using LineWriter = void (*)(const ShortString& line);

void InstallLineWriter(LineWriter writer);  // nullptr: none (the line is not shown)
void ReportLine(const ShortString& line);
