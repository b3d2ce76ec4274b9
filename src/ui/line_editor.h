#pragma once
// Edits one fixed-width text in place on the screen.

#include <cstdint>

#include "text/short_string.h"

// What InputLine takes as read before it reads keys of its own (its
// firstKey): the key that made the caller start editing is replayed.
namespace line_replay {
inline constexpr std::uint8_t kNothing = 255;    // nothing was read
inline constexpr std::uint8_t kPlainKey = 13;    // secondKey is a plain key already read
inline constexpr std::uint8_t kExtendedKey = 0;  // secondKey is the scan code of an extended key already read
}  // namespace line_replay

// firstKey is one of line_replay (any other value counts as kPlainKey).
ShortString InputLine(int column, int row, std::uint8_t width, const ShortString& text, const ShortString& restoreText,
                      std::uint8_t firstKey, std::uint8_t secondKey);
