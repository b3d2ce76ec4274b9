/*
 * Checks a table's header against the required orders fields and, by name prefix, against a form's
 * placeholders, collecting each mismatch instead of stopping at the first.
 */
#include "orders/order_table_fields.h"

int HeaderFieldNumber(const dbf::Header& header, std::string_view name) {
  // Slot 0 of Fields is never examined, which leaves 0 free to mean not found.
  for (int i = 1; i <= header.FieldCount; ++i)
    if (header.Fields[static_cast<std::size_t>(i)].Name().view() == name) return i;
  return 0;
}

std::vector<UnfitOrderField> UnfitOrderFields(const dbf::Header& header, std::span<const ShortString> formFields) {
  std::vector<ShortString> fields;  // the table's field names, in order
  for (int i = 1; i <= header.FieldCount; ++i) fields.push_back(header.Fields[static_cast<std::size_t>(i)].Name());
  std::vector<UnfitOrderField> unfit;
  for (const OrderTableField& wanted : kRequiredOrderFields) {
    const int at = HeaderFieldNumber(header, wanted.name);
    // A missing field gets type 0, which equals no required type, so absence and a wrong type fail
    // the same comparison.
    const std::uint8_t found = at == 0 ? 0 : header.Fields[static_cast<std::size_t>(at)].Type();
    if (found != wanted.type) unfit.push_back({wanted, found});
  }
  // A form places its placeholder on the first field whose name begins with it.
  for (const ShortString& placeholder : formFields) {
    const std::string_view name = placeholder.view();
    bool placed = false;
    for (const ShortString& field : fields) placed = placed || field.view().starts_with(name);
    if (!placed) unfit.push_back({{name, 0}, 0});
  }
  return unfit;
}
