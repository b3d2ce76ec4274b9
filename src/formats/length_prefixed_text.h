#pragma once
// A text stored as a length byte and a fixed room of character bytes, the
// way the code lists, the place lists and the work files keep their texts.

#include <cstddef>
#include <cstdint>

#include "text/short_string.h"

// The length is cut to the room; the bytes past it are kept as they were
// when encoding, and ignored when decoding.
ShortString DecodeStoredText(const std::uint8_t* bytes, std::size_t room);
void EncodeStoredText(const ShortString& text, std::size_t room, std::uint8_t* bytes);
