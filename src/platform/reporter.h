#pragma once
// Failures that the rooms below the screen toolkit cannot show themselves go
// to one reporter, which the program installs as it installs the terminal
// (ShowMessage: the text on the message line, in a message_mode).

#include "platform/short_string.h"

// Message modes. Any other mode shows the message for |mode| tens of
// milliseconds, then gives the message line back as it was.
namespace message_mode {
inline constexpr int kStand = -1;
inline constexpr int kWaitKey = 0;
inline constexpr int kClear = -2;
}  // namespace message_mode

using Reporter = void (*)(const ShortString& text, int mode);

void InstallReporter(Reporter reporter);  // nullptr: none (failures are not shown)
void Report(const ShortString& text, int mode);
