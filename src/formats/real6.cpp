/*
 * Converts doubles to the 6-byte real and back; values out of its range become zero or the largest
 * magnitude.
 */
#include "formats/real6.h"

#include <cmath>

std::array<std::uint8_t, 6> EncodeReal6(double value) {
  std::array<std::uint8_t, 6> out{};
  // NaN and the infinities are stored as 0 too.
  if (value == 0 || !std::isfinite(value)) return out;
  bool negative = value < 0;
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
  // The leading 1 is implied and not stored: -1.5 gives mantissa 0.75 and exponent 1, so fraction
  // 2^38, biased exponent 129 and, with the sign, a last byte of 0xC0.
  auto fraction = static_cast<std::uint64_t>(std::llround((mantissa * 2 - 1) * 0x1p39));
  if (fraction >> 39) fraction = 0, ++exponent;  // rounded up to the next power of two
  int biased = exponent - 1 + 129;
  if (biased < 1) return out;  // too small: 0
  // Too large: the biggest magnitude, with the sign still added below.
  if (biased > 255) biased = 255, fraction = (std::uint64_t{1} << 39) - 1;
  out[0] = static_cast<std::uint8_t>(biased);
  for (int i = 0; i < 5; ++i) out[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(fraction >> (8 * i));
  if (negative) out[5] |= 0x80;
  return out;
}

double DecodeReal6(const std::uint8_t* bytes) {
  if (bytes[0] == 0) return 0;
  std::uint64_t fraction = 0;
  for (int i = 4; i >= 0; --i) fraction = (fraction << 8) | bytes[1 + i];
  // Clears the sign bit, which shares the top byte with the fraction.
  fraction &= (std::uint64_t{1} << 39) - 1;
  double value = std::ldexp(1.0 + static_cast<double>(fraction) * 0x1p-39, bytes[0] - 129);
  return (bytes[5] & 0x80) ? -value : value;
}
