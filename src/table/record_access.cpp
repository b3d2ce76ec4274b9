#include "table/record_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/file_changes.h"
#include "files/storage.h"
#include "files/storage_log.h"
#include "formats/little_endian.h"
#include "table/engine.h"
#include "table/file_io.h"
#include "table/record_order.h"
#include "table/table.h"
#include "terminal/reporter.h"
#include "text/cp852.h"

namespace {

const ShortString kPhysicalError = "Chyba fyzickeho citania DBF opusti program !!!"_cp;  // a short read
const ShortString kTableFull = "Tabulka uz ma 65535 viet, dalsia veta sa nezapise"_cp;

RecordCache& Cache() { return CurrentTable.Cache; }

// File offset of record r's deletion flag (r from 1).
std::uint64_t RecordOffset(std::uint64_t r) { return TableLayout().RecordOffset(r); }

std::size_t FieldBytes() { return dbf::FieldBytes(CurrentTable.Descriptors, CurrentTable.FieldCount); }

bool WindowHolds(std::uint64_t from, std::uint64_t count) {
  return from >= Cache().CacheStart && from + count <= Cache().CacheEnd;
}

std::uint8_t* WindowAt(std::uint64_t offset) { return Cache().buffer.data() + (offset - Cache().CacheStart); }

bool WritePending();
void ForgetWindow() {
  WritePending();
  Cache().CacheStart = Cache().CacheEnd = 0;
}

// A table file kept open from one use to the next, while it has the same
// name and no file may have changed behind the program: the run of writes
// keeps the file it writes, a run of reads the file its windows come from
// (a pass over a full table reads some 430 windows).
struct HeldFile {
  explicit HeldFile(int openFlags) : flags(openFlags) {}
  int flags;
  ShortString name;
  int fd = -1;
  std::uint64_t changes = 0;

  // The open file for the name. One held for another name, or from before
  // files may have changed, is closed first; `closed` is false when that
  // close failed.
  int Hold(const ShortString& file, bool& closed) {
    closed = true;
    if (fd >= 0 && name == file && changes == FileChangeCount()) return fd;
    closed = Close();
    name = file;
    changes = FileChangeCount();
    fd = table_io::OpenDosFile(file, flags);
    return fd;
  }
  bool Close() {
    if (fd < 0) return true;
    bool ok = table_io::Close(fd);
    fd = -1;
    return ok;
  }
};
HeldFile runFile(O_RDWR), readFile(O_RDONLY);
int readRunDepth = 0;

// The open file of the run of writes for this name, or -1 outside a run.
int RunFileFor(const ShortString& file) {
  if (!table_engine::WriteRunGoingOn()) return -1;
  bool closed = true;
  int fd = runFile.Hold(file, closed);
  if (!closed) table_engine::ReportWriteFailure();
  return fd;
}

// The file to read a window from; `own` says it was opened for this window
// alone (outside a run of reads) and is closed after it.
int WindowFile(const ShortString& file, bool& own) {
  own = readRunDepth == 0;
  if (own) return table_io::OpenDosFile(file, O_RDONLY);
  bool closed = true;
  return readFile.Hold(file, closed);
}

// In a run of writes the changed bytes of the records in the window go to
// the file together: when the window moves on, before any other write or
// direct read of the file, and when the run ends. A new FAX numbers
// thousands of orders; a write of its own for each cost more than the rest
// of the work.
struct PendingWrite {
  ShortString file;
  std::uint64_t from = 0, to = 0;  // file offsets, inside the window
};
std::optional<PendingWrite> pending;

bool WriteTableBytes(const ShortString& file, const std::uint8_t* data, std::size_t count, std::uint64_t offset);

// Writes what the run has left in the window; false, after the disk
// message, when it did not reach the file.
bool WritePending() {
  if (!pending) return true;
  const PendingWrite p = *std::exchange(pending, std::nullopt);
  if (WriteTableBytes(p.file, WindowAt(p.from), static_cast<std::size_t>(p.to - p.from), p.from)) return true;
  Cache().CacheStart = Cache().CacheEnd = 0;  // the window no longer shows what the file holds
  return false;
}

// Leaves the bytes [from, to) of the window for the run to write. A file
// that cannot be opened for writing fails the write at once.
bool DeferWrite(const ShortString& file, std::uint64_t from, std::uint64_t to) {
  if (pending && pending->file != file && !WritePending()) return false;
  if (RunFileFor(file) < 0) {
    table_engine::ReportWriteFailure();
    return false;
  }
  if (!pending) pending = PendingWrite{file, from, to};
  pending->from = std::min(pending->from, from);
  pending->to = std::max(pending->to, to);
  return true;
}

// Writes bytes of the table file; false, after the disk message, when they
// did not all reach it (a read-only file or folder, a full disk).
// While an append writes its record, the byte at the old end of the records
// (where the end mark, or nothing, stood) is held back, to be written after
// all the others and before the header's count: until then dbfread ends
// the table at the old mark, and python3-dbf and this engine at the
// header's count, so a kill at any write of the append leaves the table as
// it was before or as it is after, never with a record half there.
struct HeldEndByte {
  std::uint64_t at = 0;
  std::optional<std::uint8_t> value;  // what the append writes there
};
std::optional<HeldEndByte> heldEnd;

bool WriteTableBytes(const ShortString& file, const std::uint8_t* data, std::size_t count, std::uint64_t offset) {
  if (heldEnd && offset <= heldEnd->at && heldEnd->at < offset + count) {
    const auto split = static_cast<std::size_t>(heldEnd->at - offset);
    std::optional<HeldEndByte> held = std::exchange(heldEnd, std::nullopt);
    held->value = data[split];
    const bool ok = (split == 0 || WriteTableBytes(file, data, split, offset)) &&
                    (split + 1 == count || WriteTableBytes(file, data + split + 1, count - split - 1, held->at + 1));
    heldEnd = held;
    return ok;
  }
  if (!WritePending()) return false;
  const int held = RunFileFor(file);
  int fd = held >= 0 ? held : table_io::OpenDosFile(file, O_RDWR);
  bool ok = fd >= 0 && table_io::WriteAt(fd, data, count, offset);
  if (held < 0 && fd >= 0 && !table_io::Close(fd)) ok = false;
  if (!ok) table_engine::ReportWriteFailure();
  return ok;
}

// Blanks over [from, to), in pieces of bounded size whatever the distance.
bool WriteBlanks(const ShortString& file, std::uint64_t from, std::uint64_t to) {
  static const std::vector<std::uint8_t> blanks(64 * 1024, ' ');
  for (std::uint64_t at = from; at < to; at += blanks.size())
    if (!WriteTableBytes(file, blanks.data(), static_cast<std::size_t>(std::min<std::uint64_t>(blanks.size(), to - at)),
                         at))
      return false;
  return true;
}

bool WriteHeaderRecordCount(const ShortString& name, std::uint16_t n) {
  std::uint8_t count[2];
  EncodeUint16(n, count);
  if (!WriteTableBytes(name + ".dbf"_cp, count, 2, dbf::header_at::kRecordCount)) return false;
  table_engine::SetHeaderCountOnDisk(n);
  return true;
}

bool SetTableLength(const ShortString& name, std::uint64_t length) {
  if (!WritePending()) return false;
  int fd = table_io::OpenDosFile(name + ".dbf"_cp, O_RDWR);
  bool ok = fd >= 0 && storage::Truncate(fd, length);
  if (fd >= 0 && !table_io::Close(fd)) ok = false;
  if (!ok) {
    table_engine::ReportWriteFailure();
    return false;
  }
  CurrentTable.TableFileSize = static_cast<std::uint32_t>(length);
  return true;
}

std::uint8_t ReadFileByte(const ShortString& file, std::uint64_t offset) {
  WritePending();
  std::uint8_t byte = dbf::kEndOfFile;
  int fd = table_io::OpenDosFile(file, O_RDONLY);
  if (fd < 0) return byte;
  if (table_io::ReadAt(fd, &byte, 1, offset) < 0) table_io::EndWithOsError();
  table_io::CloseOrEnd(fd);
  return byte;
}

bool FlushWindow(const ShortString& file) {
  RecordCache& c = Cache();
  if (WriteTableBytes(file, c.buffer.data(), c.CacheEnd - c.CacheStart, c.CacheStart)) return true;
  ForgetWindow();  // the window no longer shows what the file holds
  return false;
}

// The log's line on what the first write did to the table file's end.
void LogSettledEnd(const ShortString& file, std::uint16_t counted, std::uint16_t records, std::uint64_t cut) {
  std::string text = cp852::ToUtf8(file) + ":";
  if (records > counted)
    text += " " + std::to_string(records - counted) + " celé vety za počtom hlavičky (" + std::to_string(counted) +
            ") prijaté, hlavička uvádza " + std::to_string(records) + ";";
  else if (records < counted)
    text += " hlavička uvádzala " + std::to_string(counted) + " viet, súbor má " + std::to_string(records) +
            " celých, hlavička opravená;";
  if (cut > 0)
    text += " odrezaných " + std::to_string(cut) + " bajtov neúplnej vety za vetou " + std::to_string(records) + ";";
  text.pop_back();
  AppendLogEntry(text);
}

// At the first write after opening, the file is made what the opening read
// (dbf::TableEnd): a torn tail after the records (an append cut off) is cut
// back to the end mark, the mark first, so that a kill before the cut
// leaves a table every reader ends at the mark; then the header counts the
// records, those taken in past its count too. The log says what was done.
// Reading alone changes nothing.
bool SettleEnd(const ShortString& name) {
  const std::uint16_t counted = table_engine::HeaderCountOnDisk(), records = CurrentTable.LastRecordNumber;
  const ShortString file = name + ".dbf"_cp;
  const std::uint64_t end = RecordOffset(std::uint64_t{records} + 1), size = CurrentTable.TableFileSize;
  const bool torn = size > end && !(size == end + 1 && ReadFileByte(file, end) == dbf::kEndOfFile);
  if (torn) {
    const std::uint8_t mark = dbf::kEndOfFile;
    if (!WriteTableBytes(file, &mark, 1, end) || !SetTableLength(name, end + 1)) return false;
    Cache().CacheFileEnd = CurrentTable.TableFileSize;
    ForgetWindow();
  }
  if (counted != records && !WriteHeaderRecordCount(name, records)) return false;
  if (torn || counted != records) LogSettledEnd(file, counted, records, torn ? size - end : 0);
  return true;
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
  if (newBytes < c.CacheStart && !WriteBlanks(file, newBytes, c.CacheStart)) return false;
  return FlushWindow(file);
}

}  // namespace

bool LoadCacheWindow(const ShortString& file, std::uint32_t offset) {
  if (!WritePending()) return false;
  RecordCache& c = Cache();
  bool own = false;
  int fd = WindowFile(file, own);
  if (fd < 0) return false;
  if (offset > c.CacheFileEnd) {
    if (own) table_io::Close(fd);
    return false;
  }
  c.CacheStart = offset;
  c.CacheEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{offset} + c.CacheSize, c.CacheFileEnd));
  std::size_t wanted = c.CacheEnd - c.CacheStart;
  long got = table_io::ReadAt(fd, c.buffer.data(), wanted, offset);
  if (got < 0) table_io::EndWithOsError();
  if (own) table_io::CloseOrEnd(fd);
  if (static_cast<std::size_t>(got) < wanted) {
    // The window keeps only what the file gave, so that nothing stale is written back.
    c.CacheEnd = c.CacheStart + static_cast<std::uint32_t>(got);
    Report(kPhysicalError, message_mode::kWaitKey);
  }
  return true;
}

RecordReadRun::RecordReadRun() { ++readRunDepth; }
RecordReadRun::~RecordReadRun() {
  if (readRunDepth > 0 && --readRunDepth == 0) readFile.Close();
}

bool SettleTableEnd(const ShortString& name) {
  table_engine::WriteCall call;
  return !table_engine::WritesStopped() && SettleEnd(name);
}

bool table_engine::WritePendingRecords() { return WritePending(); }
void table_engine::DropPendingRecords() { pending.reset(); }

void table_engine::EndReadRuns() {
  readRunDepth = 0;
  readFile.Close();
}

void table_engine::CloseRunTableFile() {
  // The run's records are on disk when it ends, before anything that rests on them.
  if (runFile.fd >= 0 && !storage::SyncData(runFile.fd)) ReportWriteFailure();
  if (!runFile.Close()) ReportWriteFailure();
}

namespace {

// Each field's own bytes into its value; the rest of the value's room and
// its length stay as they were.
// Copied in words of eight bytes and then bytes, inline: fields are short
// and of every width, and a call per field cost more than the copying.
void CopyFieldsFromWindow(std::uint64_t start) {
  const std::uint8_t* from = WindowAt(start);
  for (int f = 1; f <= CurrentTable.FieldCount; ++f) {
    std::size_t width = CurrentTable.Descriptors[f].Length();
    std::uint8_t* to = FieldValues[f].data();
    std::size_t i = 0;
    for (; i + 8 <= width; i += 8) std::memcpy(to + i, from + i, 8);
    for (; i < width; ++i) to[i] = from[i];
    from += width;
  }
}

// Whether the window holds the record's field bytes and the byte after them.
bool WindowServes(std::uint64_t start) {
  return start >= Cache().CacheStart && start + CurrentTable.RecordLength <= Cache().CacheEnd;
}

}  // namespace

bool LoadRecordFields(const ShortString& file, std::uint32_t k) {
  std::uint64_t start = TableLayout().FieldsOffset(std::uint64_t{k} + 1);
  bool loaded = true;
  if (start + CurrentTable.RecordLength > Cache().CacheEnd)
    loaded = LoadCacheWindow(file, static_cast<std::uint32_t>(start));
  if (start < Cache().CacheStart) loaded = LoadCacheWindow(file, static_cast<std::uint32_t>(start));
  if (!loaded || !WindowHolds(start, FieldBytes())) return false;
  CopyFieldsFromWindow(start);
  return true;
}

bool StoreRecordFields(const ShortString& file, std::uint32_t k, std::optional<std::uint16_t> recordsBefore) {
  table_engine::WriteCall call;
  if (table_engine::WritesStopped()) return false;
  std::uint64_t start = TableLayout().FieldsOffset(std::uint64_t{k} + 1);
  // A window that does not hold the record is loaded at it first; a record
  // that cannot be brought into the window cannot be written.
  if ((recordsBefore && !PlaceAppendedRecord(file, std::uint64_t{k} + 1, *recordsBefore)) ||
      (!WindowHolds(start, FieldBytes()) &&
       (!LoadCacheWindow(file, static_cast<std::uint32_t>(start)) || !WindowHolds(start, FieldBytes())))) {
    table_engine::ReportWriteFailure();
    return false;
  }

  // The window stays what the file holds: only the bytes from the first
  // changed field to the last need writing through.
  std::uint8_t* const first = WindowAt(start);
  std::uint8_t *changedFrom = nullptr, *changedTo = nullptr;
  std::uint8_t* to = first;
  for (int f = 1; f <= CurrentTable.FieldCount; ++f) {
    std::size_t width = CurrentTable.Descriptors[f].Length();
    if (std::memcmp(to, FieldValues[f].data(), width) != 0) {
      std::memcpy(to, FieldValues[f].data(), width);
      if (changedFrom == nullptr) changedFrom = to;
      changedTo = to + width;
    }
    to += width;
  }
  if (changedFrom == nullptr) return true;
  const std::uint64_t at = start + static_cast<std::uint64_t>(changedFrom - first);
  const auto count = static_cast<std::size_t>(changedTo - changedFrom);
  if (table_engine::WriteRunGoingOn() ? DeferWrite(file, at, at + count) : WriteTableBytes(file, changedFrom, count, at))
    return true;
  ForgetWindow();  // the window no longer shows what the file holds
  return false;
}

void LeaveLastRecordRead(const ShortString& name, std::uint16_t lastRead) {
  if (lastRead == 0) return;
  const std::uint16_t position = CurrentTable.CurrentPosition, record = CurrentTable.CurrentRecordNumber;
  ReadRecordAt(name, lastRead);
  CurrentTable.CurrentPosition = position;
  CurrentTable.CurrentRecordNumber = record;
}

bool ReadRecordAt(const ShortString& name, std::uint16_t position) {
  CurrentTable.CurrentPosition = position;
  std::uint16_t r = RecordNumberAt(name, position);
  CurrentTable.CurrentRecordNumber = r;
  if (r == 0 || !TableFileHolds(r)) return false;
  // A record in the window is served without building the file's name.
  std::uint64_t start = TableLayout().FieldsOffset(r);
  if (WindowServes(start) && WindowHolds(start, FieldBytes())) {
    CopyFieldsFromWindow(start);
    return true;
  }
  return LoadRecordFields(name + ".dbf"_cp, r - 1u);
}

FieldPick::FieldPick(std::initializer_list<int> fields) : FieldPick(std::vector<int>(fields)) {}

FieldPick::FieldPick(const std::vector<int>& fields) : fieldBytes_(FieldBytes()) {
  for (int f : fields)
    if (f >= 1 && f <= CurrentTable.FieldCount)
      places_.push_back({f, TableFieldOffset(f) - 1, CurrentTable.Descriptors[f].Length()});
}

bool ReadPickedFieldsAt(const ShortString& name, std::uint16_t position, const FieldPick& pick) {
  CurrentTable.CurrentPosition = position;
  std::uint16_t r = RecordNumberAt(name, position);
  CurrentTable.CurrentRecordNumber = r;
  if (r == 0 || !TableFileHolds(r)) return false;
  std::uint64_t start = TableLayout().FieldsOffset(r);
  if (!WindowServes(start) || !WindowHolds(start, pick.fieldBytes_)) return LoadRecordFields(name + ".dbf"_cp, r - 1u);
  const std::uint8_t* from = WindowAt(start);
  for (const FieldPick::Place& place : pick.places_)
    std::memcpy(FieldValues[place.field].data(), from + place.offset, place.width);
  return true;
}

bool TableCanTakeAnotherRecord() {
  if (CurrentTable.LastRecordNumber < 65535) return true;
  Report(kTableFull, message_mode::kWaitKey);
  return false;
}

namespace {

// What an append changes in the table file, kept so that an append that
// fails half-way leaves the file as it was.
struct AppendUndo {
  std::uint64_t fileSize = 0;
  std::uint64_t savedAt = 0;
  std::vector<std::uint8_t> saved;  // the old bytes the new record is written over
  std::uint16_t lastRecordNumber = 0, headerCount = 0;
  std::uint32_t tableFileSize = 0, cacheFileEnd = 0;
};

bool SaveForUndo(const ShortString& file, std::uint64_t r, std::uint16_t before, AppendUndo& undo) {
  if (!WritePending()) return false;
  int fd = table_io::OpenDosFile(file, O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) table_io::EndWithOsError();
  undo.fileSize = static_cast<std::uint64_t>(st.st_size);
  undo.savedAt = std::min(RecordOffset(std::uint64_t{before} + 1), RecordOffset(r));
  std::uint64_t savedEnd = std::min(undo.fileSize, RecordOffset(r + 1) + 1);
  undo.saved.resize(savedEnd > undo.savedAt ? static_cast<std::size_t>(savedEnd - undo.savedAt) : 0);
  if (table_io::ReadAt(fd, undo.saved.data(), undo.saved.size(), undo.savedAt) != static_cast<long>(undo.saved.size()))
    table_io::EndWithOsError();
  table_io::CloseOrEnd(fd);
  undo.lastRecordNumber = CurrentTable.LastRecordNumber;
  undo.headerCount = table_engine::HeaderCountOnDisk();
  undo.tableFileSize = CurrentTable.TableFileSize;
  undo.cacheFileEnd = Cache().CacheFileEnd;
  return true;
}

// Puts back what the append wrote, as far as the disk lets it: shrinking and
// overwriting bytes that were there need no room.
void RollBack(const ShortString& name, const AppendUndo& undo) {
  int fd = table_io::OpenDosFile(name + ".dbf"_cp, O_RDWR);
  if (fd >= 0) {
    (void)storage::Truncate(fd, undo.fileSize);
    table_io::WriteAt(fd, undo.saved.data(), undo.saved.size(), undo.savedAt);
    std::uint8_t count[2];
    EncodeUint16(undo.headerCount, count);
    table_io::WriteAt(fd, count, 2, dbf::header_at::kRecordCount);
    table_io::Close(fd);
  }
  CurrentTable.LastRecordNumber = undo.lastRecordNumber;
  CurrentTable.TableFileSize = undo.tableFileSize;
  Cache().CacheFileEnd = undo.cacheFileEnd;
  table_engine::SetHeaderCountOnDisk(undo.headerCount);
  ForgetWindow();
}

// Record r, new to the file, written at the position: first its bytes, then
// the header's count, and last the order entry, so that nothing points at a
// record that is not there. A failure at any step undoes the others.
void AppendRecord(const ShortString& name, std::uint16_t position, std::uint16_t r, bool newEntry) {
  const ShortString file = name + ".dbf"_cp;
  const std::uint16_t before = CurrentTable.LastRecordNumber;
  AppendUndo undo;
  if (!SaveForUndo(file, r, before, undo)) {
    table_engine::ReportWriteFailure();
    return;
  }
  const std::uint16_t count = std::max(before, r);
  CurrentTable.LastRecordNumber = count;
  const std::uint64_t end = RecordOffset(std::uint64_t{r} + 1), oldEnd = RecordOffset(std::uint64_t{before} + 1);
  bool ok = end <= CurrentTable.TableFileSize || SetTableLength(name, end);
  heldEnd = HeldEndByte{oldEnd, std::nullopt};
  ok = ok && StoreRecordFields(file, r - 1u, before) && WritePending();
  const std::optional<std::uint8_t> endByte = heldEnd->value;
  heldEnd.reset();
  ok = ok && (!endByte || WriteTableBytes(file, &*endByte, 1, oldEnd));
  ok = ok && WriteHeaderRecordCount(name, count);
  if (ok && newEntry) ok = SetRecordNumberAt(name, position, r);
  if (!ok) RollBack(name, undo);
}

}  // namespace

bool WriteRecordAt(const ShortString& name, std::uint16_t position) {
  table_engine::WriteCall call;
  CurrentTable.CurrentPosition = position;
  std::uint16_t r = RecordNumberAt(name, position);
  CurrentTable.CurrentRecordNumber = r;
  if (table_engine::WritesStopped()) return false;
  if (table_engine::IsOpenTable(name) && table_engine::FirstWriteSinceOpen() && !SettleEnd(name)) return false;
  const std::uint16_t before = CurrentTable.LastRecordNumber;
  const bool newEntry = r == 0;
  if (newEntry) {
    if (!TableCanTakeAnotherRecord()) return false;
    r = static_cast<std::uint16_t>(before + 1);
  }
  if (r > before || !TableFileHolds(r)) {
    AppendRecord(name, position, r, newEntry);
    return !RecordWriteFailed();
  }
  // A header that claimed more records than the file holds is put right.
  if (StoreRecordFields(name + ".dbf"_cp, r - 1u, std::nullopt) && table_engine::HeaderCountOnDisk() != before)
    WriteHeaderRecordCount(name, before);
  return !RecordWriteFailed();
}
