// The 6-byte real: the stored examples, round trips, and every exponent and
// sign a damaged file may hold.
#include "formats/real6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/convert.h"

namespace {

std::vector<int> Bytes(const std::array<std::uint8_t, 6>& b) { return {b.begin(), b.end()}; }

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
    EXPECT_NEAR(DecodeReal6(bytes.data()), v, std::fabs(v) * 0x1p-39) << v;
  }
  // A value just under a power of two rounds up into the next exponent.
  auto bytes = EncodeReal6(std::nextafter(2.0, 0.0));
  EXPECT_EQ(DecodeReal6(bytes.data()), 2.0);
}

TEST(Real6Bytes, EveryExponentAndSignDecodesFiniteAndEncodesBack) {
  const std::uint8_t fractions[][5] = {{0, 0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0x12, 0x34, 0x56, 0x78, 0x1A}};
  for (int exponent = 0; exponent <= 255; ++exponent)
    for (int sign : {0x00, 0x80})
      for (const auto& fraction : fractions) {
        std::uint8_t bytes[6] = {static_cast<std::uint8_t>(exponent), fraction[0], fraction[1], fraction[2],
                                 fraction[3], static_cast<std::uint8_t>(fraction[4] | sign)};
        double value = DecodeReal6(bytes);
        ASSERT_TRUE(std::isfinite(value)) << exponent;
        if (exponent == 0) {
          EXPECT_EQ(value, 0);  // whatever the other bytes hold
          continue;
        }
        EXPECT_EQ(std::signbit(value), sign != 0);
        EXPECT_GE(std::fabs(value), std::ldexp(1.0, exponent - 129));
        EXPECT_LT(std::fabs(value), std::ldexp(1.0, exponent - 128));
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
    double expected = !std::isfinite(v) || std::fabs(v) < 1 ? 0 : std::copysign(std::ldexp(2 - 0x1p-39, 126), v);
    EXPECT_EQ(back, expected) << v;
  }
}

}  // namespace
