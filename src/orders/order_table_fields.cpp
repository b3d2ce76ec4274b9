#include "orders/order_table_fields.h"

std::vector<UnfitOrderField> UnfitOrderFields(const dbf::Header& header) {
  std::vector<UnfitOrderField> unfit;
  for (const OrderTableField& wanted : kRequiredOrderFields) {
    std::uint8_t found = 0;
    for (int i = 1; i <= header.FieldCount && found == 0; ++i) {
      const FieldDescriptor& field = header.Fields[static_cast<std::size_t>(i)];
      if (field.Name().view() == wanted.name) found = field.Type();
    }
    if (found != wanted.type) unfit.push_back({wanted, found});
  }
  return unfit;
}
