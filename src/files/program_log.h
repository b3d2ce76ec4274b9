#pragma once
// The program's log (files/storage_log.h): what the message line can only
// name in one line (a print command's whole error text) is kept there in
// full. A log that cannot be written is done without.

#include <string_view>

#include "files/storage_log.h"

// Appends one entry: a time stamp and the subject on its first line, then the text.
void AppendToProgramLog(std::string_view subject, std::string_view text);
