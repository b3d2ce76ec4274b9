#pragma once
// The open table's fields as the forms see them: name, type, width and
// decimals of descriptor k (1-based), and the current record's values.

#include <cstdint>

#include "formats/dbf_layout.h"
#include "text/short_string.h"

int TableFieldCount();  // at most dbf::kMaxFields
ShortString TableFieldName(int k);
std::uint8_t TableFieldType(int k);
int TableFieldLength(int k);
int TableFieldDecimals(int k);
// FieldValues entry k; entry 0 belongs to no field.
ShortString& FieldValueOf(int k);
