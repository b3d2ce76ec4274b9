/*
 * Builds a sorting table for code page 852 at compile time and compares texts through it, and
 * converts texts between that code page and UTF-8. The table is made by decoding the two alphabet
 * strings with the header's own converters, so sorting and conversion rest on the same character
 * map. Nothing here changes shared state at run time.
 */
#include "text/cp852.h"

#include <algorithm>

namespace cp852 {

namespace {

// The capitals and the small letters in the order of the alphabet: the
// Slovak letters in their own order, the code page's other letters beside
// the letter they are written on.
constexpr std::string_view kCapitals = "AÁÂÄĂĄBCČĆÇDĎĐEÉËĚĘFGHIÍÎJKLĹĽŁMNŇŃOÓÔÖŐPQRŔŘSŠŚŞTŤŢUÚŮÜŰVWXYÝZŽŹŻ";
constexpr std::string_view kSmallLetters = "aáâäăąbcčćçdďđeéëěęfghiíîjklĺľłmnňńoóôöőpqrŕřsšśşßtťţuúůüűvwxyýzžźż";

// Hands out places from a running counter, so the order of the calls to place is the sort order.
// Bytes 0..64 keep their own values, then A gets 65, Á 66 and B 71.
constexpr std::array<std::uint8_t, 256> MakeAlphabetPlaces() {
  std::array<std::uint8_t, 256> places{};
  std::array<bool, 256> placed{};
  int next = 0;
  auto place = [&](int b) {
    // Skipping characters the code page lacks and bytes already placed keeps next within 0..255,
    // so the cast loses nothing.
    if (b < 0 || placed[static_cast<std::size_t>(b)]) return;
    placed[static_cast<std::size_t>(b)] = true;
    places[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(next++);
  };
  auto placeLetters = [&](std::string_view utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) place(FromUnicode(DecodeUtf8(utf8, pos)));
  };
  for (int b = 0; b < 'A'; ++b) place(b);
  placeLetters(kCapitals);
  for (int b = 'Z' + 1; b < 'a'; ++b) place(b);
  placeLetters(kSmallLetters);
  for (int b = 'z' + 1; b < 256; ++b) place(b);  // the signs, box drawing and whatever letter is left
  return places;
}

constexpr std::array<std::uint8_t, 256> kAlphabetPlaces = MakeAlphabetPlaces();

}  // namespace

std::uint8_t AlphabetPlace(std::uint8_t b) { return kAlphabetPlaces[b]; }

int CompareAlphabetically(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // The places are subtracted as int, so the sign holds: Á against B gives 66 - 71 = -5.
    int difference = AlphabetPlace(static_cast<std::uint8_t>(a[i])) - AlphabetPlace(static_cast<std::uint8_t>(b[i]));
    if (difference != 0) return difference;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // č, U+010D, becomes C4 8D.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ToUtf8(std::string_view bytes) {
  std::string out;
  // Only an estimate: box drawing takes three bytes each, and the string then grows.
  out.reserve(bytes.size() * 2);
  for (char b : bytes) AppendUtf8(out, ToUnicode(static_cast<std::uint8_t>(b)));
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // Decoding moves pos on by at least one byte even on malformed input, so the loop ends; U+FFFD
    // is not in the code page and becomes '?'.
    int b = FromUnicode(DecodeUtf8(utf8, pos));
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

}  // namespace cp852
