#pragma once
// The fields an orders table must have for the program to use it: the order
// number, the chain start of its blinds, the FAX number, the deletion mark
// and the series and symbol the FAX sheet prints, each of its type. A table
// without them (another table under the orders' name) is no orders table:
// a restore refuses it and the installation check names what it lacks,
// with the fields its form shows.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/dbf_layout.h"
#include "text/short_string.h"

struct OrderTableField {
  std::string_view name;
  std::uint8_t type;  // 'N' or 'C'; 0 for a form's field, of any type
};

inline constexpr OrderTableField kRequiredOrderFields[] = {{"POR_CIS", 'N'}, {"ZALUZIA", 'N'}, {"FAX", 'N'},
                                                          {"ZMAZ", 'C'},    {"S", 'C'},       {"SYMC", 'C'}};

// The number (from 1) of the header's first field called name; 0 when none.
int HeaderFieldNumber(const dbf::Header& header, std::string_view name);

// A required field the table lacks (foundType 0) or holds with another type.
struct UnfitOrderField {
  OrderTableField wanted;
  std::uint8_t foundType = 0;
};

// The required fields the table's header does not give as they must be, in
// the order of kRequiredOrderFields, then the names of formFields (the
// placeholders of the table's form, FormFieldNames) that no field of the
// table begins with, each of any type (type 0); empty for a table the
// program can use. The names of the latter point into formFields.
std::vector<UnfitOrderField> UnfitOrderFields(const dbf::Header& header,
                                              std::span<const ShortString> formFields = {});
