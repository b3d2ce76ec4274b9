#include "table/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "formats/little_endian.h"
#include "platform/cp852.h"
#include "platform/fatal.h"
#include "platform/file_changes.h"
#include "platform/memory.h"
#include "table/engine.h"
#include "table/file_io.h"
#include "table/record_order.h"
#include "formats/convert.h"
#include "ui/window.h"

TableState CurrentTable;
std::array<ShortString, kMaxFields + 1> FieldValues;

namespace {

constexpr std::size_t kDefaultCacheBudget = 128 * 1024;  // windows of 65,535 bytes
std::size_t cacheBudget = kDefaultCacheBudget;

std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) { return DecodeUint16(&b[at]); }

[[noreturn]] void EndWithTableMissing() {
  ShortString text = "Subor bud nejestvuje, alebo nieje spravna cesta."_cp;
  WriteText(text);
  WriteLineEnd();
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
  table_io::CloseOrEnd(fd);

  std::int16_t fieldCount = 0;
  if (auto problem = CheckTableHeader(head, size, fieldCount)) EndWithBadTable(file, *problem, kBadTableExitCode);

  const std::uint16_t claimed = Word(head, 4);
  CurrentTable.HeaderLength = Word(head, 8);
  CurrentTable.RecordLength = Word(head, 10);
  // A header may claim more records than the file holds: the whole records
  // present are the table's (the header is put right at the next write).
  std::uint64_t present = claimed;
  if (CurrentTable.RecordLength > 0) present = (size - CurrentTable.HeaderLength) / CurrentTable.RecordLength;
  CurrentTable.RecordCount = CurrentTable.LastRecordNumber =
      static_cast<std::uint16_t>(std::min<std::uint64_t>(claimed, present));
  table_engine::NoteOpenedTable(name, claimed);
  CurrentTable.FieldCount = fieldCount;
  for (int i = 1; i <= fieldCount; ++i)
    std::copy_n(head.begin() + 32 * i, 32, CurrentTable.Descriptors[i].bytes.begin());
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
  if (S_ISDIR(st.st_mode)) RuntimeError(dos_error::kAccessDenied);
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

ShortString FieldDescriptor::Name() const {
  std::size_t n = 0;
  while (n < 11 && bytes[n] != 0) ++n;
  return ShortString::FromBytes({reinterpret_cast<const char*>(bytes.data()), n});
}

std::optional<std::string> CheckTableHeader(const std::vector<std::uint8_t>& head, std::uint64_t fileSize,
                                            std::int16_t& fieldCount) {
  if (fileSize < 32 || head.size() < 32) return "je kratsi ako hlavicka tabulky (32 bajtov)";
  std::uint16_t headerLength = Word(head, 8), recordLength = Word(head, 10);
  if (headerLength < 32) return "ma dlzku hlavicky " + std::to_string(headerLength) + ", menej ako 32 bajtov";
  if (headerLength > fileSize)
    return "ma dlzku hlavicky " + std::to_string(headerLength) + " za koncom suboru (" + std::to_string(fileSize) +
           " bajtov)";
  if (Word(head, 6) != 0) return "ma viac ako 65535 viet";

  // Half-way lengths go to the even neighbour.
  int formula = static_cast<int>(std::nearbyint(headerLength / 32.0)) - 1;
  int count = formula;
  for (int i = 1; i <= formula; ++i) {
    std::size_t at = 32u * static_cast<std::size_t>(i);
    if (at < head.size() && head[at] == 0x0D) {  // the descriptors end at the terminator
      count = i - 1;
      break;
    }
    if (i > kMaxFields) return "ma viac ako 80 poli";
    if (at + 32 > headerLength) return "ma popis pola " + std::to_string(i) + " za koncom hlavicky";
  }

  long widths = 0;
  for (int i = 1; i <= count; ++i) widths += head[32u * static_cast<std::size_t>(i) + 16];
  if (widths > long{recordLength} - 1)
    return "ma polia sirky " + std::to_string(widths) + " bajtov vo vete dlzky " + std::to_string(recordLength);
  fieldCount = static_cast<std::int16_t>(count);
  return std::nullopt;
}

void OpenTable(const ShortString& name) {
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
  RecordCache& cache = CurrentTable.Cache;
  std::vector<std::uint8_t>().swap(cache.buffer);
  cache.CacheSize = 0;
}

void SetRecordCacheBudget(std::size_t bytes) { cacheBudget = bytes; }

void ResetTableState() {
  CurrentTable = TableState{};
  FieldValues = {};
  cacheBudget = kDefaultCacheBudget;
  ResetRecordOrderState();
}
