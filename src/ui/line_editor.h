#pragma once
// Edits one fixed-width text in place on the screen.

#include <cstdint>

#include "platform/short_string.h"

inline constexpr std::uint8_t kNoReplay = 255;

// firstKey 255 (kNoReplay): nothing to replay; 13: secondKey is a plain key already read;
// 0: secondKey is the scan code of an extended key already read.
ShortString InputLine(int column, int row, std::uint8_t width, const ShortString& text, const ShortString& restoreText,
                      std::uint8_t firstKey, std::uint8_t secondKey);
