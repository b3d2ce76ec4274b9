// The 6-byte real: the stored examples, round trips, every exponent and sign
// a damaged file may hold, and Free Pascal's real48 as an independent reader.
#include "formats/real6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "formats/convert.h"
#include "process/process.h"
#include "support/scratch_folder.h"

namespace {

// As ints the bytes compare with a plain list, and a failure prints numbers instead of characters.
std::vector<int> Bytes(const std::array<std::uint8_t, 6>& b) { return {b.begin(), b.end()}; }

// Byte 0 is the exponent plus 129, and zero stands for the value 0. The top bit of byte 5 is the
// sign, and the fraction runs down from the bits below it. 120 is 1.875 * 2^6: 6 + 129 = 135 =
// 0x87, and .875 * 128 = 112 = 0x70. The leading 1 is not stored, so -1.0 has only its exponent
// 0x81 and the sign bit.
TEST(Real6, MatchesTheStoredExamples) {
  EXPECT_EQ(Bytes(EncodeReal6(120.0)), (std::vector<int>{0x87, 0, 0, 0, 0, 0x70}));
  EXPECT_EQ(Bytes(EncodeReal6(5000.0)), (std::vector<int>{0x8D, 0, 0, 0, 0x40, 0x1C}));
  EXPECT_EQ(Bytes(EncodeReal6(0.0)), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(EncodeReal6(-1.0)), (std::vector<int>{0x81, 0, 0, 0, 0, 0x80}));
  const std::uint8_t example[] = {0x87, 0, 0, 0, 0, 0x70};
  EXPECT_EQ(DecodeReal6(example), 120.0);
}

TEST(Real6, RoundTripsWithin39Bits) {
  for (double v : {1.0, 0.5, 123.45, -77.125, 1e-3, 99999.99, 3.0e30, 1.0 / 3.0}) {
    auto bytes = EncodeReal6(v);
    // The fraction has 39 bits, so the error allowed grows with the value instead of being one
    // fixed amount.
    EXPECT_NEAR(DecodeReal6(bytes.data()), v, std::fabs(v) * 0x1p-39) << v;
  }
  // A value just under a power of two rounds up into the next exponent.
  auto bytes = EncodeReal6(std::nextafter(2.0, 0.0));
  EXPECT_EQ(DecodeReal6(bytes.data()), 2.0);
}

TEST(Real6Bytes, EveryExponentAndSignDecodesFiniteAndEncodesBack) {
  // The lowest fraction, the highest and a mixed one. The top bit of the last byte stays clear
  // here because the sign is put into it below.
  const std::uint8_t fractions[][5] = {{0, 0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0x12, 0x34, 0x56, 0x78, 0x1A}};
  for (int exponent = 0; exponent <= 255; ++exponent)
    for (int sign : {0x00, 0x80})
      for (const auto& fraction : fractions) {
        std::uint8_t bytes[6] = {
            static_cast<std::uint8_t>(exponent),          fraction[0], fraction[1], fraction[2], fraction[3],
            static_cast<std::uint8_t>(fraction[4] | sign)};
        double value = DecodeReal6(bytes);
        ASSERT_TRUE(std::isfinite(value)) << exponent;
        if (exponent == 0) {
          EXPECT_EQ(value, 0);  // whatever the other bytes hold
          // These cannot encode back to the same bytes: every one of them decodes to 0, which is
          // stored as six zero bytes.
          continue;
        }
        EXPECT_EQ(std::signbit(value), sign != 0);
        // The value lies from 2^(exponent - 129) up to, but not including, twice that: exponent
        // 129 covers 1 to just under 2.
        EXPECT_GE(std::fabs(value), std::ldexp(1.0, exponent - 129));
        EXPECT_LT(std::fabs(value), std::ldexp(1.0, exponent - 128));
        // A double keeps 52 fraction bits, so the 39 stored ones pass through it unrounded and the
        // bytes must match exactly.
        auto back = EncodeReal6(value);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes)) << exponent;
        EXPECT_FALSE(RealToText(value, 6, 2).empty());
      }
}

TEST(Real6Bytes, ValuesOutsideTheRangeStayInIt) {
  for (double v : {double{NAN}, double{INFINITY}, -double{INFINITY}, 1e300, -1e300, 1e-300}) {
    auto bytes = EncodeReal6(v);
    double back = DecodeReal6(bytes.data());
    EXPECT_TRUE(std::isfinite(back)) << v;
    // Infinities and NaN become 0, and 1e300 becomes the largest real of its sign, exponent byte
    // 255 with all fraction bits set, about 1.7e38. The test for less than 1 only picks out 1e-300
    // in this list; smaller values within the range, such as 0.5, are kept.
    double expected = !std::isfinite(v) || std::fabs(v) < 1 ? 0 : std::copysign(std::ldexp(2 - 0x1p-39, 126), v);
    EXPECT_EQ(back, expected) << v;
  }
}

// Reads lines of six bytes in hex and writes the 64 bits of the double that
// Free Pascal's real48 gives for each.
constexpr const char* kReal48Reader = R"(program real48reader;
var
  r: real48;
  d: double;
  line: string;
  i, b, code: integer;
begin
  while not eof do
  begin
    readln(line);
    for i := 0 to 5 do
    begin
      val('$' + copy(line, 2 * i + 1, 2), b, code);
      r[i] := b;
    end;
    d := r;
    writeln(hexstr(PInt64(@d)^, 16));
  end;
end.
)";

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
  std::string text;
  char digits[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

// The bits are compared as 16 hex digits, the form the Pascal program writes, so even a last-bit
// difference or a negative zero shows.
std::string DoubleBits(double value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return digits;
}

TEST(Real6, AgreesWithFreePascalsReal48) {
  ScratchFolder folder;
  WriteFile(folder.work() / "reader.pas", kReal48Reader);
  ProcessResult built = RunProcess({"fpc", "-v0", "reader.pas"}, {}, folder.outside() / "fpc.log");
  // Only a compiler that cannot be started skips the test; one that starts and rejects the program
  // fails it.
  if (built.startError != 0) GTEST_SKIP() << "no Free Pascal compiler (fp-compiler)";
  ASSERT_EQ(built.exitCode, 0) << ReadFile(folder.outside() / "fpc.log");

  // Our encodings of a table of sizes, and every exponent with both signs.
  std::vector<std::array<std::uint8_t, 6>> cases;
  for (double v : {0.0, 1.0, -1.0, 0.5, 120.0, 5000.0, 123.45, -77.125, 99999.99, 1.0 / 3.0, 3.0e30, 1e-30})
    cases.push_back(EncodeReal6(v));
  const std::uint8_t fractions[][5] = {{0, 0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0x12, 0x34, 0x56, 0x78, 0x1A}};
  for (int exponent = 0; exponent <= 255; ++exponent)
    for (int sign : {0x00, 0x80})
      for (const auto& f : fractions)
        cases.push_back({static_cast<std::uint8_t>(exponent), f[0], f[1], f[2], f[3], static_cast<std::uint8_t>(f[4] | sign)});

  std::string input;
  for (const auto& c : cases) input += Hex(c.data(), c.size()) + "\n";
  ProcessResult ran = RunProcess({(folder.work() / "reader").string()}, input, folder.outside() / "out.txt");
  ASSERT_EQ(ran.startError, 0);
  ASSERT_EQ(ran.exitCode, 0);
  std::istringstream out(ReadFile(folder.outside() / "out.txt"));
  std::string line;
  // The reader answers one line for each input line, in order, so answers are paired with cases by
  // position. A missing line stops the test, as nothing after it could be paired.
  for (const auto& c : cases) {
    ASSERT_TRUE(std::getline(out, line)) << "the reader stopped early";
    EXPECT_EQ(line, DoubleBits(DecodeReal6(c.data()))) << Hex(c.data(), c.size());
  }
}

}  // namespace
