/*
 * Judges an unpacked file by its size and, for a table, by its header; record contents are not
 * looked at. The name picks the kind, Take then receives the bytes in file order and keeps only a
 * table's first ones, and Problem gives the verdict once the last piece is in. Both measure the
 * running size against Limit, which for a table depends on the header bytes gathered so far.
 */
#include "disk/restore_check.h"

#include <algorithm>
#include <cctype>

#include "formats/dbf_layout.h"
#include "lists/blind_items.h"

namespace {

constexpr std::uint64_t kMostRecords = 65535;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  // Strictly longer, so a bare ".dbf" with no name before it is not a table.
  return text.size() > end.size() && SameIgnoringCase(text.substr(text.size() - end.size()), end);
}

}  // namespace

std::optional<RestoredFileCheck> RestoredFileCheck::For(std::string_view fileName) {
  if (SameIgnoringCase(fileName, "zaluzie.dat")) return RestoredFileCheck(Kind::kBlinds);
  if (EndsWithIgnoringCase(fileName, ".dbf")) return RestoredFileCheck(Kind::kTable);
  return std::nullopt;
}

// Record 0 and the records 1 to 65,535 of the blinds; a table's header, its
// 65,535 records and the end mark, as far as its header is known.
std::uint64_t RestoredFileCheck::Limit() const {
  if (kind_ == Kind::kBlinds) return (kMostRecords + 1) * kBlindItemSize;
  const auto layout = dbf::ClaimedLayout(head_);
  // With under 12 bytes gathered the record length is unknown, so nothing is refused yet.
  if (!layout) return UINT64_MAX;
  return layout->RecordOffset(kMostRecords + 1) + 1;
}

bool RestoredFileCheck::Take(const std::uint8_t* data, std::size_t size) {
  // The header may arrive split over several pieces, so each adds what is still wanted.
  if (kind_ == Kind::kTable && head_.size() < dbf::kHeaderBytesToCheck) {
    std::size_t wanted = std::min(size, dbf::kHeaderBytesToCheck - head_.size());
    head_.insert(head_.end(), data, data + wanted);
  }
  size_ += size;
  return size_ <= Limit();
}

std::optional<std::string> RestoredFileCheck::Problem() const {
  if (size_ > Limit()) return "is larger than a file of 65535 records";
  if (kind_ == Kind::kBlinds) {
    if (size_ % kBlindItemSize != 0) return "is no whole number of 27-byte records";
    return std::nullopt;
  }
  dbf::Header header;
  if (auto problem = dbf::DecodeHeader(head_, size_, header)) return problem;
  // The records the header counts, all there, and nothing after them but the end mark.
  const std::uint64_t whole = header.Layout.RecordOffset(std::uint64_t{header.RecordCount} + 1);
  // With a 97-byte header and three 20-byte records, 157 and 158 bytes pass.
  if (size_ != whole && size_ != whole + 1) return "has a size that does not match its record count";
  return std::nullopt;
}
