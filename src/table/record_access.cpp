#include "table/record_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "formats/little_endian.h"
#include "platform/cp852.h"
#include "table/file_io.h"
#include "table/record_order.h"
#include "table/table.h"
#include "ui/window.h"

namespace {

const ShortString kPhysicalError = "Chyba fyzickeho citania DBF opusti program !!!"_cp;
const ShortString kTableFull = "Tabulka uz ma 65535 viet, dalsia veta sa nezapise"_cp;

RecordCache& Cache() { return CurrentTable.Cache; }

// File offset of record r's deletion flag (r from 1).
std::uint64_t RecordOffset(std::uint64_t r) {
  return CurrentTable.HeaderLength + std::uint64_t{CurrentTable.RecordLength} * (r - 1);
}

std::size_t FieldBytes() {
  std::size_t total = 0;
  for (int f = 1; f <= CurrentTable.FieldCount; ++f) total += CurrentTable.Descriptors[f].Length();
  return total;
}

bool WindowHolds(std::uint64_t from, std::uint64_t count) {
  return from >= Cache().CacheStart && from + count <= Cache().CacheEnd;
}

std::uint8_t* WindowAt(std::uint64_t offset) { return Cache().buffer.data() + (offset - Cache().CacheStart); }

// A write that stopped short (a full disk) is reported and work goes on; any
// other failure ends the program.
void WriteOrReport(const ShortString& file, const std::uint8_t* data, std::size_t count, std::uint64_t offset) {
  int fd = table_io::OpenDosFile(file, O_RDWR);
  if (fd < 0) return;
  long written = table_io::WriteAt(fd, data, count, offset);
  if (written < 0 && !table_io::IsDiskFull(errno)) table_io::EndWithOsError();
  table_io::CloseOrEnd(fd);
  if (written != static_cast<long>(count)) ShowMessage(kPhysicalError, message_mode::kWaitKey);
}

void WriteRecordCount(int fd, std::uint16_t n) {
  std::uint8_t count[2];
  EncodeUint16(n, count);
  long written = table_io::WriteAt(fd, count, 2, 4);
  if (written < 0 && !table_io::IsDiskFull(errno)) table_io::EndWithOsError();
  if (written != 2) ShowMessage(kPhysicalError, message_mode::kWaitKey);
}

// Header bytes 4-5 only, for a file that already holds the new record's bytes.
void WriteHeaderRecordCount(const ShortString& name, std::uint16_t n) {
  int fd = table_io::OpenDosFile(name + ".dbf"_cp, O_RDWR);
  if (fd < 0) table_io::EndWithOsError();
  WriteRecordCount(fd, n);
  table_io::CloseOrEnd(fd);
}

std::uint8_t ReadFileByte(const ShortString& file, std::uint64_t offset) {
  std::uint8_t byte = 0x1A;
  int fd = table_io::OpenDosFile(file, O_RDONLY);
  if (fd < 0) return byte;
  if (table_io::ReadAt(fd, &byte, 1, offset) < 0) table_io::EndWithOsError();
  table_io::CloseOrEnd(fd);
  return byte;
}

// Brings the window over record r, new to the file, whose table had
// recordsBefore records: every byte the file did not hold as a record
// becomes a blank, and a byte that followed the old last record (the
// end-of-file mark) follows the new one. The window is read again from one
// record further on when that keeps it within the cache and over the new
// record; otherwise it begins at the new record. Bytes before the window are
// written directly to the file.
bool PlaceAppendedRecord(const ShortString& file, std::uint64_t r, std::uint16_t recordsBefore) {
  RecordCache& c = Cache();
  const std::uint64_t length = CurrentTable.RecordLength;
  const std::uint64_t flag = RecordOffset(r), start = flag + 1, end = flag + length;
  const std::uint64_t oldEnd = c.CacheFileEnd, recordsEnd = RecordOffset(std::uint64_t{recordsBefore} + 1);
  const bool hasTail = oldEnd > recordsEnd;
  // Bytes from here on are new: past the old records, and never later than
  // the new record's deletion flag (a short file's end mark is no record byte).
  const std::uint64_t newBytes = std::min({oldEnd, recordsEnd, flag});
  const std::uint64_t windowEnd = end + (hasTail ? 1 : 0);

  std::optional<std::uint8_t> tail;
  if (hasTail && WindowHolds(recordsEnd, 1)) tail = *WindowAt(recordsEnd);

  const bool reload = c.CacheStart + length <= oldEnd;
  const std::uint64_t from = reload ? c.CacheStart + length : c.CacheStart;
  bool keep = from <= start && windowEnd - from <= c.CacheSize && (reload || c.CacheEnd >= newBytes);
  if (keep && reload) {
    if (!LoadCacheWindow(file, static_cast<std::uint32_t>(from))) return false;
    keep = c.CacheEnd >= std::min(newBytes, windowEnd);
  }
  if (hasTail && !tail) tail = keep && WindowHolds(recordsEnd, 1) ? *WindowAt(recordsEnd) : ReadFileByte(file, recordsEnd);
  if (!keep) c.CacheStart = static_cast<std::uint32_t>(start);
  c.CacheEnd = static_cast<std::uint32_t>(windowEnd);
  c.CacheFileEnd = static_cast<std::uint32_t>(std::max(oldEnd, windowEnd));

  std::uint64_t blankFrom = std::max<std::uint64_t>(c.CacheStart, newBytes);
  std::fill(WindowAt(blankFrom), WindowAt(windowEnd), std::uint8_t{' '});
  if (hasTail) *WindowAt(end) = *tail;
  if (newBytes < c.CacheStart) {
    std::vector<std::uint8_t> blanks(c.CacheStart - newBytes, ' ');
    WriteOrReport(file, blanks.data(), blanks.size(), newBytes);
  }
  FlushCacheWindow(file);
  return true;
}

}  // namespace

bool LoadCacheWindow(const ShortString& file, std::uint32_t offset) {
  RecordCache& c = Cache();
  int fd = table_io::OpenDosFile(file, O_RDONLY);
  if (fd < 0) return false;
  if (offset > c.CacheFileEnd) {
    close(fd);
    return false;
  }
  c.CacheStart = offset;
  c.CacheEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{offset} + c.CacheSize, c.CacheFileEnd));
  std::size_t wanted = c.CacheEnd - c.CacheStart;
  long got = table_io::ReadAt(fd, c.buffer.data(), wanted, offset);
  if (got < 0) table_io::EndWithOsError();
  table_io::CloseOrEnd(fd);
  if (static_cast<std::size_t>(got) < wanted) {
    // The window keeps only what the file gave, so that nothing stale is written back.
    c.CacheEnd = c.CacheStart + static_cast<std::uint32_t>(got);
    ShowMessage(kPhysicalError, message_mode::kWaitKey);
  }
  return true;
}

void FlushCacheWindow(const ShortString& file) {
  RecordCache& c = Cache();
  WriteOrReport(file, c.buffer.data(), c.CacheEnd - c.CacheStart, c.CacheStart);
}

void ResizeTableFile(const ShortString& name, std::uint16_t n) {
  int fd = table_io::OpenDosFile(name + ".dbf"_cp, O_RDWR);
  if (fd < 0) table_io::EndWithOsError();
  WriteRecordCount(fd, n);
  std::uint64_t length = RecordOffset(std::uint64_t{n} + 1);
  int rc;
  do rc = ftruncate(fd, static_cast<off_t>(length));
  while (rc != 0 && errno == EINTR);
  if (rc != 0) table_io::EndWithOsError();
  table_io::CloseOrEnd(fd);
  CurrentTable.TableFileSize = static_cast<std::uint32_t>(length);
}

bool LoadRecordFields(const ShortString& file, std::uint32_t k) {
  std::uint64_t start = RecordOffset(std::uint64_t{k} + 1) + 1;
  bool loaded = true;
  if (start + CurrentTable.RecordLength > Cache().CacheEnd) loaded = LoadCacheWindow(file, static_cast<std::uint32_t>(start));
  if (start < Cache().CacheStart) loaded = LoadCacheWindow(file, static_cast<std::uint32_t>(start));
  if (!loaded || !WindowHolds(start, FieldBytes())) return false;

  const std::uint8_t* from = WindowAt(start);
  for (int f = 1; f <= CurrentTable.FieldCount; ++f) {
    std::size_t width = CurrentTable.Descriptors[f].Length();
    std::memcpy(FieldValues[f].data(), from, width);
    from += width;
  }
  return true;
}

void StoreRecordFields(const ShortString& file, std::uint32_t k, std::optional<std::uint16_t> recordsBefore) {
  std::uint64_t start = RecordOffset(std::uint64_t{k} + 1) + 1;
  if (recordsBefore && !PlaceAppendedRecord(file, std::uint64_t{k} + 1, *recordsBefore)) return;
  // A window that does not hold the record is loaded at it first.
  if (!WindowHolds(start, FieldBytes()) &&
      (!LoadCacheWindow(file, static_cast<std::uint32_t>(start)) || !WindowHolds(start, FieldBytes())))
    return;

  bool changed = false;
  std::uint8_t* to = WindowAt(start);
  for (int f = 1; f <= CurrentTable.FieldCount; ++f) {
    std::size_t width = CurrentTable.Descriptors[f].Length();
    if (std::memcmp(to, FieldValues[f].data(), width) != 0) {
      std::memcpy(to, FieldValues[f].data(), width);
      changed = true;
    }
    to += width;
  }
  if (changed) FlushCacheWindow(file);
}

void ReadRecordAt(const ShortString& name, std::uint16_t position) {
  CurrentTable.CurrentPosition = position;
  std::uint16_t r = RecordNumberAt(name, position);
  CurrentTable.CurrentRecordNumber = r;
  if (r == 0) return;
  if (RecordOffset(std::uint64_t{r} + 1) > CurrentTable.TableFileSize) return;
  LoadRecordFields(name + ".dbf"_cp, r - 1u);
}

void WriteRecordAt(const ShortString& name, std::uint16_t position) {
  CurrentTable.CurrentPosition = position;
  std::uint16_t r = RecordNumberAt(name, position);
  CurrentTable.CurrentRecordNumber = r;
  const std::uint16_t before = CurrentTable.LastRecordNumber;
  if (r == 0) {
    if (before == 65535) {
      ShowMessage(kTableFull, message_mode::kWaitKey);
      return;
    }
    r = static_cast<std::uint16_t>(before + 1);
    CurrentTable.LastRecordNumber = r;
    SetRecordNumberAt(name, position, r);
  }
  const bool beyondFile = RecordOffset(std::uint64_t{r} + 1) > CurrentTable.TableFileSize;
  const bool isNew = beyondFile || r > before;
  if (beyondFile) {
    ResizeTableFile(name, r);
    // A missing record of a file shorter than its count: the count stays, so
    // that no later append takes a number the order still shows.
    if (r < before) WriteHeaderRecordCount(name, before);
    CurrentTable.LastRecordNumber = std::max(before, r);
  } else if (r > before) {
    // The file already has bytes there; the header's count must still grow.
    CurrentTable.LastRecordNumber = r;
    WriteHeaderRecordCount(name, r);
  }
  StoreRecordFields(name + ".dbf"_cp, r - 1u, isNew ? std::optional<std::uint16_t>(before) : std::nullopt);
}
