#pragma once
// Gives the open table the fields a test needs.

#include <cstring>
#include <string>
#include <vector>

#include "forms/form_template.h"
#include "table/table.h"
#include "terminal/console.h"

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
    std::memcpy(b.data(), fields[i].name, std::min<std::size_t>(std::strlen(fields[i].name), 11));
    b[11] = static_cast<std::uint8_t>(fields[i].type);
    b[16] = static_cast<std::uint8_t>(fields[i].length);
    b[17] = static_cast<std::uint8_t>(fields[i].decimals);
    FieldValues[i + 1] = ShortString::Repeat(static_cast<std::size_t>(fields[i].length), ' ');
  }
}

// A row of the form window (screen columns 2..79, window row 1 = screen row 2)
// as its code page 852 bytes, trailing blanks dropped.
inline std::string FormWindowRowBytes(int row) {
  std::string bytes;
  for (int x = 2; x <= 79; ++x) bytes += static_cast<char>(ConsoleScreen().at(x, row + 1).ch);
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return bytes;
}

// How many of the form's item slots are in use.
inline int FilledFormItems() {
  int n = 0;
  for (int i = 1; i <= kFormItemSlots; ++i) n += FormItems[static_cast<std::size_t>(i)].row != 0;
  return n;
}
