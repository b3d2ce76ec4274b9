#pragma once
// Code page 852, the system's character set. Texts are written in the source
// as UTF-8 literals with the suffix _cp and turned into code page 852 at
// compile time; a character the code page lacks does not compile.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/short_string.h"

namespace cp852 {

// Unicode of the bytes 0x80..0xFF.
inline constexpr std::array<char32_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// The PC's glyphs of the control bytes 0..31; byte 127 shows as U+2302.
inline constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// The character a byte stands for in a text file (controls are themselves).
constexpr char32_t ToUnicode(std::uint8_t b) { return b < 0x80 ? char32_t(b) : kHighHalf[b - 0x80]; }

// A letter: "A".."Z", "a".."z" and the accented letters of the code page
// (á ä č ď é í ĺ ľ ň ó ô ŕ š ť ú ý ž, the letters of its other languages and
// their capitals); box drawing and symbols are no letters.
constexpr bool IsLetter(std::uint8_t b) {
  if (b < 0x80) return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
  char32_t c = ToUnicode(b);
  return c >= 0x00C0 && c <= 0x017F && c != 0x00D7 && c != 0x00F7;
}

// A key that starts typing as a letter does: "A".."z" (65..122, so also
// the few signs between the capitals and the small letters) or an accented
// letter.
constexpr bool StartsLikeALetter(std::uint8_t b) { return (b >= 'A' && b <= 'z') || IsLetter(b); }

// The order texts are compared in as the clerk reads them: every accented
// letter right after its own letter (a á â ä ă ą b c č ć ç d ď ...), the
// capitals before the small letters and every other byte in its place of
// the code page, so digits and blanks keep their order and right-aligned
// numbers still compare by size. Each byte has its own place: no letter
// stands for another.
std::uint8_t AlphabetPlace(std::uint8_t b);

// Below, at or above 0 as a comes before, with or after b in that order; a
// text that begins a longer one is the smaller.
int CompareAlphabetically(std::string_view a, std::string_view b);

// The character a screen cell shows: controls as the PC's glyphs, the soft
// hyphen as a hyphen and 0xFF as a blank, so nothing raw reaches a terminal.
constexpr char32_t ScreenGlyph(std::uint8_t b) {
  if (b < 32) return kControlGlyphs[b];
  if (b == 127) return 0x2302;
  if (b == 0xF0) return U'-';
  if (b == 0xFF) return U' ';
  return ToUnicode(b);
}

// The byte of a character, or -1 when code page 852 lacks it.
constexpr int FromUnicode(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (std::size_t i = 0; i < kHighHalf.size(); ++i)
    if (kHighHalf[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

// Decodes one UTF-8 sequence at text[pos], advancing pos; malformed bytes give U+FFFD.
constexpr char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || pos + static_cast<std::size_t>(extra) >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char cont = byte(pos + static_cast<std::size_t>(k));
    if ((cont & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (cont & 0x3F);
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return c;
}

void AppendUtf8(std::string& out, char32_t c);

// UTF-8 of code page 852 bytes (controls stay controls).
std::string ToUtf8(std::string_view bytes);
inline std::string ToUtf8(const ShortString& s) { return ToUtf8(s.view()); }

// Code page 852 of UTF-8; characters the code page lacks become '?'.
std::string FromUtf8(std::string_view utf8);
inline ShortString ShortFromUtf8(std::string_view utf8) { return ShortString::FromBytes(FromUtf8(utf8)); }

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

// Compile-time conversion; a missing character stops the build here.
template <std::size_t N>
consteval ShortString Convert(const char (&utf8)[N]) {
  std::string_view text(utf8, N - 1);
  ShortString out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    int b = FromUnicode(DecodeUtf8(text, pos));
    if (b < 0) throw "character not in code page 852";
    out += static_cast<std::uint8_t>(b);
  }
  if (out.size() != [&] {
        std::size_t count = 0, p = 0;
        while (p < text.size()) DecodeUtf8(text, p), ++count;
        return count;
      }())
    throw "text longer than 255 characters";
  return out;
}

}  // namespace cp852

// "Skonciť program A/.."_cp is the code page 852 text.
template <cp852::Utf8Literal L>
constexpr ShortString operator""_cp() {
  constexpr ShortString converted = cp852::Convert(L.bytes);
  return converted;
}
