// libFuzzer target: arbitrary bytes as a table file and its record-order
// file, opened, every position read, one record appended and read back; or
// the same bytes as the option table and its order, loaded as the settings
// are at start-up and written back as the settings screen does.
//
// Input: byte 0 chooses the table (even: "f", odd: "option"); bytes 1-2
// give the length n of the order file that follows (0xFFFF: no order file);
// then n bytes of order file; the rest is the table file.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "config/settings_record.h"
#include "files/file_changes.h"
#include "settings/settings_table.h"
#include "table/record_access.h"
#include "table/table.h"
#include "text/cp852.h"

namespace {

void Put(const char* path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void ReadAllAndAppend(const ShortString& name) {
  unsigned last = CurrentTable.RecordCount;
  for (unsigned p = 1; p <= last + 1; ++p) ReadRecordAt(name, static_cast<std::uint16_t>(p));
  for (unsigned p = last; p >= 1 && p + 8 > last; --p) ReadRecordAt(name, static_cast<std::uint16_t>(p));
  if (last < 65535) {
    WriteRecordAt(name, static_cast<std::uint16_t>(last + 1));
    ReadRecordAt(name, static_cast<std::uint16_t>(last + 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool inFolder = [] {
    char pattern[] = "/tmp/lamelio-fuzz-XXXXXX";
    return mkdtemp(pattern) && chdir(pattern) == 0;
  }();
  if (!inFolder) std::abort();
  if (size < 3) return 0;
  const bool settings = (data[0] & 1) != 0;
  const std::size_t orderLength = data[1] | (data[2] << 8);
  const bool withOrder = orderLength != 0xFFFF;
  const std::size_t orderBytes = withOrder ? std::min(orderLength, size - 3) : 0;
  const std::uint8_t* table = data + 3 + orderBytes;
  const std::size_t tableSize = size - 3 - orderBytes;

  std::int16_t fields = 0;
  std::vector<std::uint8_t> head(table, table + std::min(tableSize, kHeaderBytesToCheck));
  if (CheckTableHeader(head, tableSize, fields)) return 0;  // the program would end with a message
  unsigned recordLength = head[10] | (head[11] << 8);
  std::size_t budget = tableSize % 3 == 0 ? 4 * (recordLength + 1) : 65536;  // small windows too
  if (settings) budget = 65536;
  if (recordLength + 1 > std::min<std::size_t>(budget / 2, 65535)) return 0;  // too long for the memory

  const char* dbf = settings ? "option.dbf" : "f.dbf";
  const char* ind = settings ? "option.ind" : "f.ind";
  Put(dbf, table, tableSize);
  if (withOrder) Put(ind, data + 3, orderBytes);
  else std::filesystem::remove(ind);
  NoteFilesMayHaveChanged();
  ResetTableState();
  SetRecordCacheBudget(budget);
  if (settings) {
    ResetSettingsState();
    LoadSettings();
    WriteRecordAt("option"_cp, CurrentTable.RecordCount == 0 ? 1 : CurrentTable.RecordCount);
    ReadAllAndAppend("option"_cp);
  } else {
    OpenTable("f"_cp);
    ReadAllAndAppend("f"_cp);
  }
  return 0;
}
