#pragma once
// The layout of a dBASE III table file, in one place: the 32-byte header,
// the 32-byte field descriptors after it up to the 0x0D that ends them, and
// the records from the header's length on, each a deletion flag followed by
// the fields' bytes in descriptor order. Bytes in, numbers out: reading and
// writing the file is the table engine's work.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/short_string.h"

namespace dbf {

inline constexpr int kMaxFields = 80;
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::uint8_t kDescriptorsEnd = 0x0D;
inline constexpr std::uint8_t kEndOfFile = 0x1A;
inline constexpr std::uint64_t kMaxRecords = 65535;  // the counts are 16 bits

// How many leading bytes of a table file DecodeHeader needs at most.
inline constexpr std::size_t kHeaderBytesToCheck = kDescriptorSize * (kMaxFields + 2);

// Byte offsets in the header.
namespace header_at {
inline constexpr std::size_t kRecordCount = 4;      // 16 bits; the engine takes at most 65535 records
inline constexpr std::size_t kRecordCountHigh = 6;  // the upper 16 bits of the count, 0 in a usable table
inline constexpr std::size_t kHeaderLength = 8;
inline constexpr std::size_t kRecordLength = 10;
}  // namespace header_at

// Byte offsets in a field descriptor.
namespace descriptor_at {
inline constexpr std::size_t kName = 0;  // up to 11 bytes, ended early by a zero byte
inline constexpr std::size_t kNameLength = 11;
inline constexpr std::size_t kType = 11;
inline constexpr std::size_t kLength = 16;
inline constexpr std::size_t kDecimals = 17;
}  // namespace descriptor_at

}  // namespace dbf

// One field descriptor, 32 bytes exactly as read from the header.
struct FieldDescriptor {
  std::array<std::uint8_t, dbf::kDescriptorSize> bytes{};

  ShortString Name() const;  // up to the first zero byte, at most 11 bytes
  std::uint8_t Type() const { return bytes[dbf::descriptor_at::kType]; }
  std::uint8_t Length() const { return bytes[dbf::descriptor_at::kLength]; }
  std::uint8_t Decimals() const { return bytes[dbf::descriptor_at::kDecimals]; }
};

namespace dbf {

// Descriptors 1..count; entry 0 belongs to no field.
using Descriptors = std::array<FieldDescriptor, kMaxFields + 1>;

// Where the records lie in a table file of the given header and record length.
struct RecordLayout {
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;

  // The offset of record r's deletion flag (r from 1); record r + 1 begins
  // where record r ends, so RecordOffset(n + 1) is the end of n records.
  std::uint64_t RecordOffset(std::uint64_t r) const { return headerLength + std::uint64_t{recordLength} * (r - 1); }
  // The offset of record r's first field byte, just after its deletion flag.
  std::uint64_t FieldsOffset(std::uint64_t r) const { return RecordOffset(r) + 1; }
  // Whether a file of fileSize bytes holds record r (from 1) whole.
  bool Holds(std::uint64_t r, std::uint64_t fileSize) const { return r != 0 && RecordOffset(r + 1) <= fileSize; }
  // The whole records in a file of fileSize bytes, at most `claimed`.
  std::uint64_t RecordsIn(std::uint64_t fileSize, std::uint64_t claimed) const;
};

// Where a table file's records end, as the program takes them: the records
// the header counts that the file holds whole, and then every whole record
// past the count whose deletion flag is a blank or "*" (written by another
// tool, or counted by a damaged header), up to 65535. What follows them,
// but for one end-of-file byte, is a torn tail to be cut: a short record, a
// flag that is neither (an append cut off), or a record holding NUL bytes,
// which no field of a table holds (room the disk gave and lost at a cut).
struct TableEnd {
  std::uint64_t records = 0;
  std::uint64_t takenIn = 0;  // of them, past the header's count
  bool tornTail = false;
};
// bytesAt(offset, count) gives the file's bytes there (fewer when it cannot).
using FileBytesAt = std::function<std::vector<std::uint8_t>(std::uint64_t, std::size_t)>;
TableEnd FindTableEnd(const RecordLayout& layout, std::uint64_t claimed, std::uint64_t fileSize,
                      const FileBytesAt& bytesAt);

// The offset of field `field` (from 1) within a record: the deletion flag,
// then the widths of the fields before it.
std::size_t FieldOffset(const Descriptors& descriptors, int field);
// The bytes of fields 1..count together.
std::size_t FieldBytes(const Descriptors& descriptors, int count);

// The layout the header's first 12 bytes claim, before anything is checked;
// nothing when there are fewer.
std::optional<RecordLayout> ClaimedLayout(std::span<const std::uint8_t> head);

// A table file's header as decoded.
struct Header {
  std::uint16_t RecordCount = 0;  // as the header claims it; the file may hold fewer
  RecordLayout Layout;
  std::int16_t FieldCount = 0;
  Descriptors Fields{};
};

// Decodes the header from a table file's first bytes (up to
// kHeaderBytesToCheck of them) and the file's size. Nothing when the table
// can be used; otherwise a text for the user saying what makes it unusable,
// and `header` holds nothing to rely on.
std::optional<std::string> DecodeHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, Header& header);

}  // namespace dbf
