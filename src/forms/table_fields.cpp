/*
 * Gives the forms a view of CurrentTable's descriptors and of FieldValues, holding no state
 * itself, so the answers follow whatever table is current.
 */
#include "forms/table_fields.h"

#include <algorithm>
#include <string_view>

#include "table/table.h"
#include "formats/convert.h"

namespace {

// k is used as it comes, so callers must keep it within 1..TableFieldCount().
const FieldDescriptor& Descriptor(int k) { return CurrentTable.Descriptors[static_cast<std::size_t>(k)]; }

}  // namespace

int TableFieldCount() { return std::clamp<int>(CurrentTable.FieldCount, 0, dbf::kMaxFields); }

// The leading word of all the name's bytes.
ShortString TableFieldName(int k) {
  const auto& b = Descriptor(k).bytes;
  return LeadingWord(
      ShortString::FromBytes(std::string_view(reinterpret_cast<const char*>(b.data()) + dbf::descriptor_at::kName,
                                              dbf::descriptor_at::kNameLength)),
      true);
}

std::uint8_t TableFieldType(int k) { return Descriptor(k).Type(); }
int TableFieldLength(int k) { return Descriptor(k).Length(); }
int TableFieldDecimals(int k) { return Descriptor(k).Decimals(); }

// The clamp sends a k below 0 to entry 0 and one above kMaxFields to entry kMaxFields.
ShortString& FieldValueOf(int k) { return FieldValues[static_cast<std::size_t>(std::clamp(k, 0, dbf::kMaxFields))]; }
