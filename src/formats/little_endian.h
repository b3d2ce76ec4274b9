/*
 * Builds integers from single bytes with shifts, so the result does not depend on the machine's
 * own byte order. The signed versions reuse the unsigned ones and only cast, which keeps the bit
 * pattern.
 */
#pragma once
// Integers as the stored files hold them: two's complement, low byte first,
// at any address (no alignment needed).

#include <cstdint>

inline std::uint16_t DecodeUint16(const std::uint8_t* bytes) {
  // Bytes 34 12 (hex) give 0x1234.
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline void EncodeUint16(std::uint16_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// Bytes FE FF (hex) give 0xFFFE, which the cast turns into -2.
inline std::int16_t DecodeInt16(const std::uint8_t* bytes) { return static_cast<std::int16_t>(DecodeUint16(bytes)); }

inline void EncodeInt16(std::int16_t value, std::uint8_t* bytes) {
  EncodeUint16(static_cast<std::uint16_t>(value), bytes);
}

inline std::uint32_t DecodeUint32(const std::uint8_t* bytes) {
  std::uint32_t value = 0;
  // Starts at the highest byte, so each shift makes room for the next lower one.
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

inline void EncodeUint32(std::uint32_t value, std::uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::int32_t DecodeInt32(const std::uint8_t* bytes) { return static_cast<std::int32_t>(DecodeUint32(bytes)); }

inline void EncodeInt32(std::int32_t value, std::uint8_t* bytes) {
  EncodeUint32(static_cast<std::uint32_t>(value), bytes);
}
