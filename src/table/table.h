#pragma once
// The table engine: one open dBASE III table at a time, its record-order
// file and a window of raw record bytes. Outside a run of writes or reads
// (table/record_access.h) no file stays open between calls, so shell
// commands may copy, replace or delete the files in between; a read run
// lets its file go as soon as files may have changed behind the program.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/dbf_layout.h"
#include "text/short_string.h"

// The window of raw table-file bytes [CacheStart, CacheEnd), held at the
// start of the buffer. A change of it is written through at once, except
// within a run of writes, which writes the changed records together.
struct RecordCache {
  std::vector<std::uint8_t> buffer;
  std::uint32_t CacheSize = 0;
  std::uint32_t CacheStart = 0;
  std::uint32_t CacheEnd = 0;
  std::uint32_t CacheFileEnd = 0;  // the table file's length as the cache knows it
};

inline constexpr int kIndexBufferSlots = 5000;

// The state of the one open table.
struct TableState {
  std::uint16_t RecordCount = 0;       // entries of the order file
  std::uint16_t LastRecordNumber = 0;  // records of the table file
  std::uint16_t HeaderLength = 0;
  std::uint16_t RecordLength = 0;
  std::int16_t FieldCount = 0;
  dbf::Descriptors Descriptors{};  // 1..FieldCount
  std::uint32_t TableFileSize = 0;
  std::uint16_t CurrentPosition = 0;
  std::uint16_t CurrentRecordNumber = 0;  // 0 when the position showed none
  RecordCache Cache;
  std::array<std::uint16_t, kIndexBufferSlots + 1> IndexBuffer{};  // slots 1..5000, 0 = empty
};

extern TableState CurrentTable;

// Where the open table's records lie in its file.
inline dbf::RecordLayout TableLayout() { return {CurrentTable.HeaderLength, CurrentTable.RecordLength}; }
// Whether the open table's file, as the engine knows its size, holds record r whole.
inline bool TableFileHolds(std::uint32_t r) { return TableLayout().Holds(r, CurrentTable.TableFileSize); }
// The offset of field `field` (from 1) within the open table's records.
inline std::size_t TableFieldOffset(int field) { return dbf::FieldOffset(CurrentTable.Descriptors, field); }
// The current record: entry i for field i; entry 0 belongs to no field.
extern std::array<ShortString, dbf::kMaxFields + 1> FieldValues;

// Opens the table (name without extension): header, descriptors, initial
// values, the order file (built when missing) and the cache. A missing or
// unusable table file ends the program with a message.
void OpenTable(const ShortString& name);
void ReleaseRecordCache();

// The memory the record cache is sized from: the cache takes half of it, at
// most 65535 bytes. 128 KiB by default (a cache of 65535 bytes); the
// process's largest free block (process/memory.h) caps it.
void SetRecordCacheBudget(std::size_t bytes);

// How many leading bytes of a table file CheckTableHeader needs at most.
inline constexpr std::size_t kHeaderBytesToCheck = dbf::kHeaderBytesToCheck;

// What makes a table file unusable, judged from its first bytes (up to
// kHeaderBytesToCheck of them) and its size: a text for the user, or nothing
// when the table can be used; then fieldCount is its number of fields.
std::optional<std::string> CheckTableHeader(const std::vector<std::uint8_t>& headBytes, std::uint64_t fileSize,
                                            std::int16_t& fieldCount);

// Exit codes when a table file is there but cannot be used.
inline constexpr int kBadTableExitCode = 11;     // DOS "invalid format"
inline constexpr int kNoCacheMemoryExitCode = 8;  // DOS "not enough memory"

void ResetTableState();
