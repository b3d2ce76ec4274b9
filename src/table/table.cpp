#include "table/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "files/file_changes.h"
#include "formats/convert.h"
#include "process/memory.h"
#include "table/engine.h"
#include "table/file_io.h"
#include "table/record_order.h"
#include "terminal/fatal.h"
#include "terminal/reporter.h"
#include "text/cp852.h"

TableState CurrentTable;
std::array<ShortString, dbf::kMaxFields + 1> FieldValues;

namespace {

constexpr std::size_t kDefaultCacheBudget = 128 * 1024;  // windows of 65,535 bytes
std::size_t cacheBudget = kDefaultCacheBudget;

[[noreturn]] void EndWithTableMissing() {
  ShortString text = "Subor bud nejestvuje, alebo nieje spravna cesta."_cp;
  ReportLine(text);
  EndWithMessage(cp852::ToUtf8(text), 0);
}

[[noreturn]] void EndWithBadTable(const ShortString& file, const std::string& what, int exitCode) {
  EndWithMessage("Subor " + cp852::ToUtf8(file) + " " + what, exitCode);
}

// Reads the header and descriptors into CurrentTable; ends the program when
// the file is missing or unusable.
void ReadHeader(const ShortString& name, const ShortString& file) {
  int fd = table_io::OpenDosFile(file, O_RDONLY);
  if (fd < 0) EndWithTableMissing();
  struct stat st {};
  if (fstat(fd, &st) != 0) table_io::EndWithOsError();
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    EndWithTableMissing();
  }
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  CurrentTable.TableFileSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));

  std::vector<std::uint8_t> head(std::min<std::uint64_t>(size, kHeaderBytesToCheck));
  long got = table_io::ReadAt(fd, head.data(), head.size(), 0);
  if (got < 0) table_io::EndWithOsError();
  head.resize(static_cast<std::size_t>(got));

  dbf::Header header;
  if (auto problem = dbf::DecodeHeader(head, size, header)) {
    table_io::CloseOrEnd(fd);
    EndWithBadTable(file, *problem, kBadTableExitCode);
  }
  // The header may count fewer records than the file holds whole (another
  // tool, a damaged header) or more: the records the file holds are the
  // table's, and the next write puts the header right (see dbf::TableEnd).
  const dbf::TableEnd end =
      dbf::FindTableEnd(header.Layout, header.RecordCount, size, [fd](std::uint64_t at, std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        const long read = table_io::ReadAt(fd, bytes.data(), count, at);
        bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
        return bytes;
      });
  table_io::CloseOrEnd(fd);

  CurrentTable.HeaderLength = header.Layout.headerLength;
  CurrentTable.RecordLength = header.Layout.recordLength;
  CurrentTable.RecordCount = CurrentTable.LastRecordNumber = static_cast<std::uint16_t>(end.records);
  table_engine::NoteOpenedTable(name, header.RecordCount);
  CurrentTable.FieldCount = header.FieldCount;
  CurrentTable.Descriptors = header.Fields;
}

void SetInitialValues() {
  for (int i = 1; i <= CurrentTable.FieldCount; ++i) {
    const FieldDescriptor& d = CurrentTable.Descriptors[i];
    switch (d.Type()) {
      case 'C':
      case 'N': FieldValues[i] = ShortString::Repeat(d.Length(), ' '); break;  // the full width, also past 80
      case 'L': FieldValues[i] = Spaces(1); break;
      case 'D': FieldValues[i] = Spaces(8); break;
      default: break;  // carried through records, never set up
    }
  }
}

// The order file is built in record order when it is missing, when it has
// no entries although the table has records (a build that was cut off), and
// when it names records the table does not have.
void OpenOrderFile(const ShortString& name) {
  struct stat st {};
  if (!table_io::StatDosFile(name + ".ind"_cp, st)) {
    if (errno != ENOENT) table_io::EndWithOsError();
    table_engine::BuildIdentityOrder(name, CurrentTable.LastRecordNumber);
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    const ShortString file = name + ".ind"_cp;
    table_engine::KeepIdentityOrderInMemory(name, CurrentTable.LastRecordNumber,
                                            "Subor "_cp + file + " je adresar, poradie viet sa neda zapisat."_cp);
    return;
  }
  const std::vector<std::uint16_t>& words = table_engine::OrderWords(name);  // a damaged one is rebuilt here
  if (words.size() < 2 && CurrentTable.LastRecordNumber > 0) {
    table_engine::BuildIdentityOrder(name, CurrentTable.LastRecordNumber);
    return;
  }
  CurrentTable.RecordCount = static_cast<std::uint16_t>(words.empty() ? 0 : words.size() - 1);
}

// Half the largest free block, at most 65535 bytes.
std::uint32_t CacheSizeNow() {
  double largest = static_cast<double>(std::min(LargestFreeBlock(), cacheBudget));
  return static_cast<std::uint32_t>(std::min(std::nearbyint(largest / 2), 65535.0));
}

// A window must hold a record's field bytes and the byte after them.
void CheckCacheRoom(const ShortString& file) {
  std::uint32_t size = CacheSizeNow();
  if (size < std::uint32_t{CurrentTable.RecordLength} + 1)
    EndWithBadTable(file,
                    "ma vetu dlzky " + std::to_string(CurrentTable.RecordLength) + " bajtov, pamat stacila len na " +
                        std::to_string(size),
                    kNoCacheMemoryExitCode);
}

void SizeCache() {
  RecordCache& cache = CurrentTable.Cache;
  cache.CacheFileEnd = CurrentTable.TableFileSize;
  cache.CacheSize = CacheSizeNow();
  cache.buffer.assign(cache.CacheSize, 0);
  cache.CacheStart = cache.CacheEnd = 0;
}

}  // namespace

std::optional<std::string> CheckTableHeader(const std::vector<std::uint8_t>& head, std::uint64_t fileSize,
                                            std::int16_t& fieldCount) {
  dbf::Header header;
  auto problem = dbf::DecodeHeader(head, fileSize, header);
  if (!problem) fieldCount = header.FieldCount;
  return problem;
}

void OpenTable(const ShortString& name) {
  table_engine::WritePendingRecords();
  if (CurrentTable.Cache.CacheSize > 0) ReleaseRecordCache();
  NoteFilesMayHaveChanged();  // whatever was kept of the files is read again
  ShortString file = name + ".dbf"_cp;
  ReadHeader(name, file);
  CheckCacheRoom(file);
  SetInitialValues();
  OpenOrderFile(name);
  SizeCache();
}

void ReleaseRecordCache() {
  table_engine::WritePendingRecords();
  RecordCache& cache = CurrentTable.Cache;
  std::vector<std::uint8_t>().swap(cache.buffer);
  cache.CacheSize = 0;
}

void SetRecordCacheBudget(std::size_t bytes) { cacheBudget = bytes; }

void ResetTableState() {
  table_engine::DropPendingRecords();
  CurrentTable = TableState{};
  FieldValues = {};
  cacheBudget = kDefaultCacheBudget;
  ResetRecordOrderState();
}
