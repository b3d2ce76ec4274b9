/*
 * Builds the fixed-width texts of list lines and tests for blank fields.
 */
#include "lists/list_text.h"

#include "formats/convert.h"

bool IsBlankText(const ShortString& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ') return false;
  return true;
}

ShortString CodeText(std::int16_t code) {
  ShortString text = LongToText(code, 3);
  // 1000 or -100 takes four characters, so it shows as "***".
  return text.size() <= 3 ? text : ShortString::Repeat(3, '*');
}

ShortString PadText(const ShortString& text, std::size_t width) {
  ShortString padded = text.substr(0, width);
  while (padded.size() < width) padded += ' ';
  return padded;
}
