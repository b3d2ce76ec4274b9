/*
 * Turns the leading bytes of a table file into record and field positions; the bytes come in as
 * spans or through a callback. DecodeHeader checks the header and fills in a RecordLayout, whose
 * arithmetic then places the records. FindTableEnd takes such a layout with a claimed count and
 * settles how many records to take and whether a tail is left over.
 */
#include "formats/dbf_layout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "formats/little_endian.h"

// A name that fills all 11 bytes has no zero after it; the bound keeps the type byte, at offset
// 11, out of it.
ShortString FieldDescriptor::Name() const {
  std::size_t n = 0;
  while (n < dbf::descriptor_at::kNameLength && bytes[n] != 0) ++n;
  return ShortString::FromBytes({reinterpret_cast<const char*>(bytes.data()), n});
}

namespace dbf {

namespace {

// Does no bounds check: callers compare the span's size with the header offsets first.
std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) { return DecodeUint16(&b[at]); }

// The header fills slot 0, so field 1's descriptor starts at byte 32 and field 2's at 64.
std::size_t DescriptorAt(int i) { return kDescriptorSize * static_cast<std::size_t>(i); }

}  // namespace

std::uint64_t RecordLayout::RecordsIn(std::uint64_t fileSize, std::uint64_t claimed) const {
  // Keeps the division below from dividing by zero. With a header of 129 bytes, records of 20 and
  // a file of 200, 71 / 20 gives 3 whole records, even if 5 are claimed.
  if (recordLength == 0) return claimed;
  if (fileSize <= headerLength) return 0;
  return std::min(claimed, (fileSize - headerLength) / recordLength);
}

TableEnd FindTableEnd(const RecordLayout& layout, std::uint64_t claimed, std::uint64_t fileSize,
                      const FileBytesAt& bytesAt) {
  TableEnd end;
  end.records = layout.RecordsIn(fileSize, claimed);
  if (layout.recordLength == 0) return end;
  auto isRecord = [&](const std::vector<std::uint8_t>& bytes) {
    // The size is compared first, so a short or empty answer from bytesAt is refused before
    // bytes[0] is read.
    return bytes.size() == layout.recordLength && (bytes[0] == ' ' || bytes[0] == '*') &&
           std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) == bytes.end();
  };
  // Past the count only when the file holds every record the header counts.
  if (end.records == claimed) {
    for (std::uint64_t r = claimed + 1; r <= kMaxRecords && layout.Holds(r, fileSize); ++r) {
      if (!isRecord(bytesAt(layout.RecordOffset(r), layout.recordLength))) break;
      ++end.records;
      ++end.takenIn;
    }
  }
  // With a 129-byte header and three records of 20, last is 189: a file of 190 bytes ending in
  // 0x1A is whole, one of 195 has a torn tail.
  const std::uint64_t last = layout.RecordOffset(end.records + 1);
  end.tornTail = fileSize > last && !(fileSize == last + 1 && bytesAt(last, 1) == std::vector{kEndOfFile});
  return end;
}

std::optional<RecordLayout> ClaimedLayout(std::span<const std::uint8_t> head) {
  if (head.size() < header_at::kRecordLength + 2) return std::nullopt;
  return RecordLayout{Word(head, header_at::kHeaderLength), Word(head, header_at::kRecordLength)};
}

// For widths 8 and 10, field 3 starts at 1 + 18 = 19; field 1 sums nothing and starts at 1.
std::size_t FieldOffset(const Descriptors& descriptors, int field) { return 1 + FieldBytes(descriptors, field - 1); }

std::size_t FieldBytes(const Descriptors& descriptors, int count) {
  std::size_t total = 0;
  for (int f = 1; f <= std::min(count, kMaxFields); ++f) total += descriptors[static_cast<std::size_t>(f)].Length();
  return total;
}

std::optional<std::string> DecodeHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize, Header& header) {
  if (fileSize < kHeaderSize || head.size() < kHeaderSize) return "je kratsi ako hlavicka tabulky (32 bajtov)";
  const std::uint16_t headerLength = Word(head, header_at::kHeaderLength);
  const std::uint16_t recordLength = Word(head, header_at::kRecordLength);
  if (headerLength < kHeaderSize) return "ma dlzku hlavicky " + std::to_string(headerLength) + ", menej ako 32 bajtov";
  if (headerLength > fileSize)
    return "ma dlzku hlavicky " + std::to_string(headerLength) + " za koncom suboru (" + std::to_string(fileSize) +
           " bajtov)";
  if (Word(head, header_at::kRecordCountHigh) != 0) return "ma viac ako 65535 viet";

  // The descriptors the header's length has room for (half-way lengths go to
  // the even neighbour), unless the terminator ends them earlier.
  const int room = static_cast<int>(std::nearbyint(headerLength / static_cast<double>(kDescriptorSize))) - 1;
  int count = room;
  for (int i = 1; i <= room; ++i) {
    const std::size_t at = DescriptorAt(i);
    // Tested before the field limit, so a terminator in slot 81 still ends a table of 80 fields.
    if (at < head.size() && head[at] == kDescriptorsEnd) {
      count = i - 1;
      break;
    }
    if (i > kMaxFields) return "ma viac ako 80 poli";
    if (at + kDescriptorSize > headerLength) return "ma popis pola " + std::to_string(i) + " za koncom hlavicky";
  }

  header = Header{};
  long widths = 0;
  for (int i = 1; i <= count; ++i) {
    const std::size_t at = DescriptorAt(i);
    FieldDescriptor& d = header.Fields[static_cast<std::size_t>(i)];
    // A descriptor cut off by the end of the bytes keeps zeros for what is missing.
    const std::size_t have = at < head.size() ? std::min(kDescriptorSize, head.size() - at) : 0;
    if (have > 0) std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(at), have, d.bytes.begin());
    widths += d.Length();
  }
  // The 1 is the deletion flag. A record length of 0 gives -1 here, so it is refused even when
  // there are no fields.
  if (widths > long{recordLength} - 1)
    return "ma polia sirky " + std::to_string(widths) + " bajtov vo vete dlzky " + std::to_string(recordLength);
  header.RecordCount = Word(head, header_at::kRecordCount);
  header.Layout = {headerLength, recordLength};
  header.FieldCount = static_cast<std::int16_t>(count);
  return std::nullopt;
}

}  // namespace dbf
