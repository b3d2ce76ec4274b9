/*
 * Rebuilds CurrentTable from a list of specs by writing name, type, length and decimals into the
 * raw descriptor bytes, numbered from 1, and blanks the matching FieldValues.
 */
#pragma once
// Gives the open table the fields a test needs.

#include <cstring>
#include <vector>

#include "table/table.h"

struct FormFieldSpec {
  const char* name;
  char type;
  int length;
  int decimals;
};

inline void UseFields(const std::vector<FormFieldSpec>& fields) {
  CurrentTable = {};
  CurrentTable.FieldCount = static_cast<std::int16_t>(fields.size());
  for (std::size_t i = 0; i < fields.size() && i < 80; ++i) {
    auto& b = CurrentTable.Descriptors[i + 1].bytes;
    // The name may fill bytes 0 to 10, as the type follows at 11.
    std::memcpy(b.data(), fields[i].name, std::min<std::size_t>(std::strlen(fields[i].name), 11));
    b[11] = static_cast<std::uint8_t>(fields[i].type);
    b[16] = static_cast<std::uint8_t>(fields[i].length);
    b[17] = static_cast<std::uint8_t>(fields[i].decimals);
    FieldValues[i + 1] = ShortString::Repeat(static_cast<std::size_t>(fields[i].length), ' ');
  }
}
