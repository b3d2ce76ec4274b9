#pragma once
// Every text of the system: at most 255 bytes of code page 852 with a length.
// The bytes past the length exist, as they do in stored records.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ShortString {
 public:
  static constexpr std::size_t kCapacity = 255;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr ShortString() = default;

  // Raw code page 852 bytes; anything past 255 bytes is cut.
  static constexpr ShortString FromBytes(std::string_view bytes) {
    ShortString s;
    s.length_ = static_cast<std::uint8_t>(std::min(bytes.size(), kCapacity));
    for (std::size_t i = 0; i < s.length_; ++i) s.room_[i] = static_cast<std::uint8_t>(bytes[i]);
    return s;
  }
  static constexpr ShortString Repeat(std::size_t count, std::uint8_t ch) {
    ShortString s;
    s.length_ = static_cast<std::uint8_t>(std::min(count, kCapacity));
    for (std::size_t i = 0; i < s.length_; ++i) s.room_[i] = ch;
    return s;
  }

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr std::uint8_t operator[](std::size_t i) const { return room_[i]; }
  constexpr std::uint8_t& operator[](std::size_t i) { return room_[i]; }
  constexpr std::uint8_t back() const { return room_[length_ - 1]; }
  const std::uint8_t* data() const { return room_.data(); }
  std::uint8_t* data() { return room_.data(); }

  std::string_view view() const {
    return {reinterpret_cast<const char*>(room_.data()), length_};
  }
  std::string str() const { return std::string(view()); }

  // Sets the length; bytes that come into view keep what the room held.
  constexpr void resize(std::size_t n) { length_ = static_cast<std::uint8_t>(std::min(n, kCapacity)); }

  constexpr ShortString& operator+=(const ShortString& other) {
    std::size_t n = std::min(other.size(), kCapacity - length_);
    for (std::size_t i = 0; i < n; ++i) room_[length_ + i] = other.room_[i];
    length_ = static_cast<std::uint8_t>(length_ + n);
    return *this;
  }
  constexpr ShortString& operator+=(std::uint8_t ch) {
    if (length_ < kCapacity) room_[length_++] = ch;
    return *this;
  }
  friend constexpr ShortString operator+(ShortString a, const ShortString& b) { return a += b; }

  // Up to count bytes from pos (0-based); past the end gives the empty text.
  constexpr ShortString substr(std::size_t pos, std::size_t count = npos) const {
    ShortString s;
    if (pos >= length_) return s;
    std::size_t n = std::min(count, length_ - pos);
    for (std::size_t i = 0; i < n; ++i) s.room_[i] = room_[pos + i];
    s.length_ = static_cast<std::uint8_t>(n);
    return s;
  }
  // Position of the first occurrence of ch, or npos.
  constexpr std::size_t find(std::uint8_t ch, std::size_t from = 0) const {
    for (std::size_t i = from; i < length_; ++i)
      if (room_[i] == ch) return i;
    return npos;
  }

  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    return a.length_ == b.length_ && std::equal(a.room_.begin(), a.room_.begin() + a.length_, b.room_.begin());
  }
  // Byte order, as the system compares texts.
  friend constexpr std::strong_ordering operator<=>(const ShortString& a, const ShortString& b) {
    std::size_t n = std::min(a.length_, b.length_);
    for (std::size_t i = 0; i < n; ++i)
      if (a.room_[i] != b.room_[i]) return a.room_[i] <=> b.room_[i];
    return a.length_ <=> b.length_;
  }

 private:
  std::uint8_t length_ = 0;
  std::array<std::uint8_t, kCapacity> room_{};
};
