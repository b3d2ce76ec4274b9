#include "text/cp852.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

std::string RunIconv(const std::string& bytes) {
  char path[] = "/tmp/lamelio-cp852-XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  std::string out;
  FILE* p = popen(("iconv -f CP852 -t UTF-8 " + std::string(path)).c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  std::remove(path);
  return out;
}

TEST(CodePage852, HighHalfMatchesIconv) {
  std::string all;
  for (int b = 0x20; b < 0x100; ++b) all += static_cast<char>(b);
  EXPECT_EQ(cp852::ToUtf8(all), RunIconv(all));
}

TEST(CodePage852, LiteralsConvertAtCompileTime) {
  constexpr ShortString text = "Skonciť program"_cp;
  static_assert(text.size() == 15);
  EXPECT_EQ(text[6], 0x9C);  // ť
  EXPECT_EQ(("Žilina"_cp)[0], 0xA6);
  EXPECT_EQ(cp852::ToUtf8("Štvrtok Nedeľa"_cp), "Štvrtok Nedeľa");
}

TEST(CodePage852, ScreenGlyphsNeverRaw) {
  EXPECT_EQ(cp852::ScreenGlyph(1), U'\u263A');
  EXPECT_EQ(cp852::ScreenGlyph(127), U'\u2302');
  EXPECT_EQ(cp852::ScreenGlyph(0xF0), U'-');
  EXPECT_EQ(cp852::ScreenGlyph(0xFF), U' ');
  EXPECT_EQ(cp852::ScreenGlyph(0xC4), U'\u2500');
}

// One character for each byte b, from the Python expression of b, as
// Python's own code page 852 and Unicode data give it.
std::string PythonPerByte(const std::string& expression) {
  std::string out;
  FILE* p = popen(("/usr/bin/python3 -c \"import unicodedata; print(''.join(" + expression +
                   " for b in range(256)), end='')\"").c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << expression;
  return out;
}

// The letters against Python's own code page 852 and Unicode's letter categories.
TEST(CodePage852, LettersAgreeWithPython) {
  // Capitals and small letters; the caron (a modifier letter) is a sign here.
  const std::string expected = PythonPerByte(
      "'1' if unicodedata.category(bytes([b]).decode('cp852')) in ('Lu', 'Ll') else '0'");
  ASSERT_EQ(expected.size(), 256u);
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(cp852::IsLetter(static_cast<std::uint8_t>(b)), expected[static_cast<std::size_t>(b)] == '1') << b;
  for (const char* slovak : {"áäčďéíĺľňóôŕšťúýž", "ÁÄČĎÉÍĹĽŇÓÔŔŠŤÚÝŽ"})
    for (char c : cp852::FromUtf8(slovak)) EXPECT_TRUE(cp852::StartsLikeALetter(static_cast<std::uint8_t>(c))) << int(c);
  // The signs between the capitals and the small letters start typing as "A".."z" do; box drawing does not.
  EXPECT_TRUE(cp852::StartsLikeALetter('['));
  EXPECT_FALSE(cp852::StartsLikeALetter('{'));
  EXPECT_FALSE(cp852::StartsLikeALetter(0xC4));
}

// The order of the alphabet against Python's Unicode names: each byte has
// its own place, and every accented letter stands after the letter it is
// written on and before that letter's successor.
TEST(CodePage852, AlphabetOrderAgreesWithUnicodeDecompositions) {
  // The letter of "A".."z" each byte's letter is written on, "-" for none.
  const std::string bases = PythonPerByte(
      "(lambda c, d: d if unicodedata.category(c) in ('Lu', 'Ll') and d.isascii() else '-')"
      "(bytes([b]).decode('cp852'), unicodedata.normalize('NFD', bytes([b]).decode('cp852'))[0])");
  ASSERT_EQ(bases.size(), 256u);
  std::array<bool, 256> taken{};
  for (int b = 0; b < 256; ++b) {
    std::uint8_t place = cp852::AlphabetPlace(static_cast<std::uint8_t>(b));
    EXPECT_FALSE(taken[place]) << "two bytes at place " << int(place);
    taken[place] = true;
  }
  int letters = 0;
  for (int b = 0x80; b < 0x100; ++b) {
    const char base = bases[static_cast<std::size_t>(b)];
    if (base == '-') continue;  // ß and the signs are written on no letter of "A".."z"
    ++letters;
    const auto at = [](char c) { return cp852::AlphabetPlace(static_cast<std::uint8_t>(c)); };
    EXPECT_GT(cp852::AlphabetPlace(static_cast<std::uint8_t>(b)), at(base)) << b;
    EXPECT_LT(cp852::AlphabetPlace(static_cast<std::uint8_t>(b)), at(static_cast<char>(base + 1))) << b;
  }
  EXPECT_GT(letters, 60);
  // Digits and blanks keep their order, so right-aligned numbers compare by size.
  EXPECT_LT(cp852::CompareAlphabetically("  99", " 100"), 0);
  EXPECT_LT(cp852::CompareAlphabetically("Nov", "Novak"), 0);
  EXPECT_EQ(cp852::CompareAlphabetically("Novak", "Novak"), 0);
}

TEST(CodePage852, RoundTripThroughUtf8) {
  std::string all;
  for (int b = 0x20; b < 0x100; ++b) all += static_cast<char>(b);
  EXPECT_EQ(cp852::FromUtf8(cp852::ToUtf8(all)), all);
  EXPECT_EQ(cp852::FromUtf8("€"), "?");
}

}  // namespace
