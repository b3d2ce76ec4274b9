#pragma once
// The 6-byte real of the stored records: exponent biased by 129 (0 means 0),
// a 39-bit fraction low byte first, the sign in bit 7 of the last byte.

#include <array>
#include <cstdint>

std::array<std::uint8_t, 6> EncodeReal6(double value);
double DecodeReal6(const std::uint8_t* bytes);
