#pragma once
// The texts the list windows show and compare.

#include <cstddef>
#include <cstdint>

#include "text/short_string.h"

// A text of only blanks (or none) counts as empty.
bool IsBlankText(const ShortString& text);

// A code right-aligned in 3 columns; one that does not fit shows as "***".
ShortString CodeText(std::int16_t code);
// The text cut to width and filled up with blanks.
ShortString PadText(const ShortString& text, std::size_t width);
