/*
 * Moves texts between ShortString and stored records, copying the full room and limiting the
 * length byte separately.
 */
#include "formats/length_prefixed_text.h"

#include <algorithm>
#include <string_view>

ShortString DecodeStoredText(const std::uint8_t* bytes, std::size_t room) {
  ShortString text = ShortString::FromBytes(std::string_view(reinterpret_cast<const char*>(bytes + 1), room));
  // A length byte of 200 in a room of 30 gives 30 characters.
  text.resize(std::min<std::size_t>(bytes[0], room));
  return text;
}

void EncodeStoredText(const ShortString& text, std::size_t room, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(std::min(text.size(), room));
  for (std::size_t i = 0; i < room; ++i) bytes[1 + i] = text.data()[i];
}
