/*
 * Decides whether restored files may replace working ones, first each file alone, then the two as
 * a pair. For picks a check by file name, Take measures the bytes as they come, and Problem gives
 * the verdict once the last are in. Between calls a check keeps the running size and, for a table,
 * just its first bytes. RestoredPairProblem then needs both files in memory and follows each
 * order's links through the blinds.
 */
#include "disk/restore_check.h"

#include <algorithm>
#include <cctype>

#include <new>

#include "formats/convert.h"
#include "formats/dbf_layout.h"
#include "formats/little_endian.h"
#include "lists/blind_items.h"
#include "orders/order_table_fields.h"

namespace {

// The table engine counts records in 16 bits.
constexpr std::uint64_t kMostTableRecords = 65535;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The text must be longer than the ending, so a bare ".dbf" with no name before it does not count
// as a table.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() > end.size() && SameIgnoringCase(text.substr(text.size() - end.size()), end);
}

std::string UnfitFieldText(const UnfitOrderField& unfit) {
  const std::string name(unfit.wanted.name), wanted(1, static_cast<char>(unfit.wanted.type));
  if (unfit.foundType == 0) return "the table has no field " + name + " of type " + wanted;
  return "the table's field " + name + " is of type " + std::string(1, static_cast<char>(unfit.foundType)) +
         ", not " + wanted;
}

}  // namespace

std::optional<RestoredFileCheck> RestoredFileCheck::For(std::string_view fileName) {
  if (SameIgnoringCase(fileName, "zaluzie.dat")) return RestoredFileCheck(Kind::kBlinds);
  if (EndsWithIgnoringCase(fileName, ".dbf")) return RestoredFileCheck(Kind::kTable);
  return std::nullopt;
}

// As many blinds as their 32-bit links reach; a table's header, its 65,535
// records and the end mark, as far as its header is known.
std::uint64_t RestoredFileCheck::Limit() const {
  if (kind_ == Kind::kBlinds) return std::uint64_t{kMostBlindRecords} * kBlindItemSize;
  const auto layout = dbf::ClaimedLayout(head_);
  // Until the bytes collected so far yield a layout there is no size to hold the table to, so Take
  // lets them through and Problem judges the header.
  if (!layout) return UINT64_MAX;
  // Record numbers start at 1, so the offset of record 65,536 is the first byte after record
  // 65,535; the 1 added leaves room for the end mark.
  return layout->RecordOffset(kMostTableRecords + 1) + 1;
}

bool RestoredFileCheck::Take(const std::uint8_t* data, std::size_t size) {
  // The header may arrive split over several calls, so bytes are gathered until there are enough,
  // and no more than that are kept.
  if (kind_ == Kind::kTable && head_.size() < dbf::kHeaderBytesToCheck) {
    std::size_t wanted = std::min(size, dbf::kHeaderBytesToCheck - head_.size());
    head_.insert(head_.end(), data, data + wanted);
  }
  // Counted after the head is extended: Limit reads head_, so the very piece that completes the
  // header is already held to the table's limit.
  size_ += size;
  return size_ <= Limit();
}

std::optional<std::string> RestoredFileCheck::Problem() const {
  // Repeated here so that the verdict stands even if a false from Take went unheeded.
  if (size_ > Limit())
    return "is larger than a file of " + std::to_string(kind_ == Kind::kBlinds ? std::uint64_t{kMostBlindRecords} : kMostTableRecords) + " records";
  if (kind_ == Kind::kBlinds) {
    // 54 bytes pass as two records and 55 do not; an empty file passes as none.
    if (size_ % kBlindItemSize != 0) return "is no whole number of 27-byte records";
    return std::nullopt;
  }
  dbf::Header header;
  if (auto problem = dbf::DecodeHeader(head_, size_, header)) return problem;
  // The records the header counts, all there, and nothing after them but the end mark.
  const std::uint64_t whole = header.Layout.RecordOffset(std::uint64_t{header.RecordCount} + 1);
  // The end mark may be missing: with 3 records, the file ends where a fourth would begin, or one
  // byte later.
  if (size_ != whole && size_ != whole + 1) return "has a size that does not match its record count";
  return std::nullopt;
}

std::optional<std::string> RestoredPairProblem(std::span<const std::uint8_t> table,
                                               std::span<const std::uint8_t> blinds) {
  dbf::Header header;
  if (auto problem = dbf::DecodeHeader(table.first(std::min(table.size(), dbf::kHeaderBytesToCheck)), table.size(),
                                       header))
    return "the table " + *problem;
  if (auto unfit = UnfitOrderFields(header); !unfit.empty()) return UnfitFieldText(unfit.front());
  const int chainField = HeaderFieldNumber(header, "ZALUZIA");
  const std::size_t fieldAt = dbf::FieldOffset(header.Fields, chainField);
  const std::size_t width = header.Fields[static_cast<std::size_t>(chainField)].Length();
  // Keeps the field's text inside its own record; for the last record, reading on would leave the
  // table's bytes.
  if (fieldAt + width > header.Layout.recordLength) return std::string("the table's field ZALUZIA lies past its records' end");
  const std::uint64_t orders = header.Layout.RecordsIn(table.size(), header.RecordCount);
  const std::uint64_t records = blinds.size() / kBlindItemSize;

  // The order whose chain reached each record: a record reached again by the
  // same order is a loop. Orders are 16-bit record numbers.
  std::vector<std::uint16_t> reachedBy;
  try {
    // 0 means not reached yet, which is free for this use because order numbers start at 1.
    reachedBy.assign(records, 0);
  } catch (const std::bad_alloc&) {
    return std::string("zaluzie.dat is too large to check");
  }
  for (std::uint64_t r = 1; r <= orders; ++r) {
    const auto* value = reinterpret_cast<const char*>(table.data() + header.Layout.RecordOffset(r) + fieldAt);
    std::int64_t cur = TextToLong(ShortString::FromBytes(std::string_view(value, width)));
    const std::string order = "order " + std::to_string(r) + ": ";
    // A 0 ends the chain, so an order with 0 in ZALUZIA has no blinds. While from is 0, cur still
    // comes from the order itself and not from a link. Say order 1 starts at 2 and the links run 2
    // to 3 to 0: records 2 and 3 are marked 1. Had 3 linked back to 2, that would be a loop; an
    // order 2 starting at 3 merely stops there.
    for (std::int64_t from = 0; cur != 0;) {
      if (cur < 0 || static_cast<std::uint64_t>(cur) >= records) {
        const std::string what = from == 0 ? "its blinds start at record " : "record " + std::to_string(from) + " links to record ";
        return order + what + std::to_string(cur) + ", outside zaluzie.dat of " + std::to_string(records) + " records";
      }
      std::uint16_t& reached = reachedBy[static_cast<std::size_t>(cur)];
      // Must come before the test for any mark, or a loop would be taken for another order's chain
      // and pass.
      if (reached == r) return order + "its blinds come back to record " + std::to_string(cur) + " (a loop)";
      if (reached != 0) break;  // the rest is another order's chain, walked already
      // Each step either marks a fresh record or ends the chain, so the whole pass takes at most
      // one step per blinds record and one more per order.
      reached = static_cast<std::uint16_t>(r);
      from = cur;
      // The link is read as signed, so a damaged one may be negative; the range test at the top of
      // the loop catches it before it is used as an index.
      cur = DecodeInt32(blinds.data() + static_cast<std::size_t>(cur) * kBlindItemSize + 4);
    }
  }
  return std::nullopt;
}
