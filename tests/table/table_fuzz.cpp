// libFuzzer target: arbitrary bytes as a table file, opened, every position
// read, one record appended and read back.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/cp852.h"
#include "table/record_access.h"
#include "table/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool inFolder = [] {
    char pattern[] = "/tmp/lamelio-fuzz-XXXXXX";
    return mkdtemp(pattern) && chdir(pattern) == 0;
  }();
  if (!inFolder) std::abort();

  std::vector<std::uint8_t> bytes(data, data + size);
  std::int16_t fields = 0;
  std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + static_cast<long>(std::min(size, kHeaderBytesToCheck)));
  if (CheckTableHeader(head, size, fields)) return 0;  // the program would end with a message
  unsigned recordLength = head[10] | (head[11] << 8);
  std::size_t budget = size % 3 == 0 ? 4 * (recordLength + 1) : 65536;  // small windows too
  if (recordLength + 1 > std::min<std::size_t>(budget / 2, 65535)) return 0;  // too long for the memory

  std::ofstream("f.dbf", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                    static_cast<std::streamsize>(size));
  std::filesystem::remove("f.ind");
  ResetTableState();
  SetRecordCacheBudget(budget);
  const ShortString name = "f"_cp;
  OpenTable(name);
  unsigned last = CurrentTable.RecordCount;
  for (unsigned p = 1; p <= last + 1; ++p) ReadRecordAt(name, static_cast<std::uint16_t>(p));
  for (unsigned p = last; p >= 1 && p + 8 > last; --p) ReadRecordAt(name, static_cast<std::uint16_t>(p));
  if (last < 65535) {
    WriteRecordAt(name, static_cast<std::uint16_t>(last + 1));
    ReadRecordAt(name, static_cast<std::uint16_t>(last + 1));
  }
  return 0;
}
