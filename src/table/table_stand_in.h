#pragma once
// Stand-in for the table engine's open-table record while the engine is
// written elsewhere: the field descriptors and the current record only.
// Replaced at merge.

#include <array>
#include <cstdint>

#include "platform/short_string.h"

struct FieldDescriptor {
  std::array<std::uint8_t, 32> bytes{};  // name 0-10, type 11, length 16, decimals 17
};

struct OpenTableState {
  std::uint16_t RecordCount = 0;
  std::int16_t FieldCount = 0;
  std::array<FieldDescriptor, 81> Descriptors{};
};

inline OpenTableState CurrentTable;
inline std::array<ShortString, 81> FieldValues;

// The record operations the settings storage uses.
void OpenTable(const ShortString& name);
void ReadRecordAt(const ShortString& name, std::uint16_t position);
void WriteRecordAt(const ShortString& name, std::uint16_t position);
