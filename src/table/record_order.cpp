#include "table/record_order.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/dos_path.h"
#include "files/fault_point.h"
#include "files/file_changes.h"
#include "files/replace_file.h"
#include "files/storage.h"
#include "formats/convert.h"
#include "formats/little_endian.h"
#include "table/engine.h"
#include "table/file_io.h"
#include "table/table.h"
#include "terminal/reporter.h"
#include "text/cp852.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxWords = 65536;  // positions 0..65535

// A copy of an order file, true to the disk while nothing but the engine
// itself has written files since it was taken: this program is the only
// writer while it runs, apart from the child processes it starts, and those
// move the file change count.
struct OrderCopy {
  ShortString name;
  std::uint64_t changeCount = 0;
  bool onDisk = false;               // false: no file; words are the order kept in memory, if any
  std::vector<std::uint16_t> words;  // word 0 is the reserved one
};
// The few order files in use at a time (a table's, the filter's work files).
constexpr std::size_t kCopies = 4;
std::vector<OrderCopy> copies;

// Identity orders that could not be written, kept for their tables.
struct MemoryOrder {
  ShortString name;
  std::uint16_t records = 0;
};
std::vector<MemoryOrder> memoryOrders;
std::vector<ShortString> namesReported;  // the disk message was shown for their order files

ShortString openedTable;
std::uint16_t headerCountOnDisk = 0;
bool writtenSinceOpen = false;

ShortString OrderFileName(const ShortString& name) { return name + ".ind"_cp; }

void SetRecordCountFromWords(std::size_t words) {
  CurrentTable.RecordCount = static_cast<std::uint16_t>(words == 0 ? 0 : words - 1);
}

std::vector<std::uint16_t> IdentityWords(std::uint16_t records) {
  std::vector<std::uint16_t> words;
  if (records == 0) return words;  // no entries: an empty file
  words.reserve(records + 1u);
  words.push_back(0);
  for (std::uint32_t p = 1; p <= records; ++p) words.push_back(static_cast<std::uint16_t>(p));
  return words;
}

const MemoryOrder* MemoryOrderOf(const ShortString& name) {
  for (const MemoryOrder& m : memoryOrders)
    if (m.name == name) return &m;
  return nullptr;
}

void ForgetMemoryOrder(const ShortString& name) {
  std::erase_if(memoryOrders, [&](const MemoryOrder& m) { return m.name == name; });
}

OrderCopy* CurrentCopy(const ShortString& name) {
  for (OrderCopy& c : copies)
    if (c.name == name && c.changeCount == FileChangeCount()) return &c;
  return nullptr;
}

// Reads the whole file; nothing when there is none to read.
std::optional<std::vector<std::uint16_t>> ReadOrderFile(const ShortString& name) {
  int fd = table_io::OpenDosFile(OrderFileName(name), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<std::uint16_t>> words;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::vector<std::uint8_t> bytes(std::min(static_cast<std::size_t>(st.st_size) / 2, kMaxWords) * 2);
    long got = table_io::ReadAt(fd, bytes.data(), bytes.size(), 0);
    if (got >= 0) {
      words.emplace(static_cast<std::size_t>(got) / 2);
      for (std::size_t i = 0; i < words->size(); ++i) (*words)[i] = DecodeUint16(&bytes[2 * i]);
    }
  }
  close(fd);
  return words;
}

bool NamesRecordsBeyond(const std::vector<std::uint16_t>& words, std::uint16_t records) {
  return std::any_of(words.begin() + (words.empty() ? 0 : 1), words.end(),
                     [&](std::uint16_t r) { return r > records; });
}

OrderCopy& Remember(OrderCopy copy) {
  std::erase_if(copies, [&](const OrderCopy& c) { return c.name == copy.name; });
  if (copies.size() >= kCopies) copies.erase(copies.begin());
  copies.push_back(std::move(copy));
  return copies.back();
}

OrderCopy& LoadCopy(const ShortString& name) {
  OrderCopy copy{name, FileChangeCount(), false, {}};
  if (auto words = ReadOrderFile(name)) {
    copy.onDisk = true;
    copy.words = std::move(*words);
  } else if (const MemoryOrder* m = MemoryOrderOf(name)) {
    copy.words = IdentityWords(m->records);
  }
  // An entry past the open table's records: the order file is damaged.
  if (copy.onDisk && table_engine::IsOpenTable(name) && NamesRecordsBeyond(copy.words, CurrentTable.LastRecordNumber)) {
    table_engine::BuildIdentityOrder(name, CurrentTable.LastRecordNumber);
    return *CurrentCopy(name);
  }
  return Remember(std::move(copy));
}

OrderCopy& CopyOf(const ShortString& name) {
  if (OrderCopy* c = CurrentCopy(name)) return *c;
  return LoadCopy(name);
}

// A write through one name may change what another name stands for (a
// different letter case, a path): only the copy written stays.
void KeepOnlyCopyOf(const ShortString& name) {
  std::erase_if(copies, [&](const OrderCopy& c) { return c.name != name; });
}

// The copy of the file about to be written, as the only one held.
OrderCopy& SoleCopyOf(const ShortString& name) {
  CopyOf(name);
  KeepOnlyCopyOf(name);
  return copies.front();
}

std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& words) {
  std::vector<std::uint8_t> bytes(words.size() * 2);
  for (std::size_t i = 0; i < words.size(); ++i) EncodeUint16(words[i], &bytes[2 * i]);
  return bytes;
}

// Puts the bytes in place as the file, whole or not at all: they are written
// to a temporary of the same folder and renamed over the file.
bool ReplaceWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes, bool synced) {
  // A file that may not be written keeps its contents.
  ReplaceFile::Options options;
  options.synced = synced;
  ReplaceFile file(path, options);
  if (!file.Create()) return false;
  const std::size_t half = bytes.size() / 2;
  bool ok = file.Write(bytes.data(), half);
  FaultPoint("order file half written");
  ok = ok && file.Write(bytes.data() + half, bytes.size() - half) && file.GiveName();
  FaultPoint("order file written, not yet renamed");
  return ok && file.Commit();
}

// Every replacement first sweeps what a killed replacement of the same file
// left (the filter's temp.ind and filter.ind as well as a table's order).
bool ReplaceOrderFile(const ShortString& name, const std::vector<std::uint16_t>& words, bool synced = true) {
  auto path = ResolveDosName(OrderFileName(name));
  return path && ReplaceWhole(*path, Bytes(words), synced);
}

// Writes the words at word `from` of the file, in place; a write that stopped
// short is cut back to the file's old length.
bool WriteInPlace(const ShortString& name, const std::vector<std::uint16_t>& part, std::size_t from,
                  std::size_t oldWords) {
  int fd = table_io::OpenDosFile(OrderFileName(name), O_RDWR);
  if (fd < 0) return false;
  std::vector<std::uint8_t> bytes = Bytes(part);
  bool ok = table_io::WriteAt(fd, bytes.data(), bytes.size(), from * 2);
  if (!ok && from + part.size() > oldWords) (void)storage::Truncate(fd, oldWords * 2);
  if (!table_io::Close(fd)) ok = false;
  return ok;
}

}  // namespace

namespace table_engine {

void NoteOpenedTable(const ShortString& name, std::uint16_t headerCount) {
  openedTable = name;
  headerCountOnDisk = headerCount;
  writtenSinceOpen = false;
}
bool IsOpenTable(const ShortString& name) { return !openedTable.empty() && name == openedTable; }
std::uint16_t HeaderCountOnDisk() { return headerCountOnDisk; }
void SetHeaderCountOnDisk(std::uint16_t count) { headerCountOnDisk = count; }
bool FirstWriteSinceOpen() { return !std::exchange(writtenSinceOpen, true); }

const std::vector<std::uint16_t>& OrderWords(const ShortString& name) { return CopyOf(name).words; }

void BuildIdentityOrder(const ShortString& name, std::uint16_t records) {
  Report("Vytvaram INDEXOVY subor "_cp + name + ".ind"_cp, message_mode::kStand);
  std::vector<std::uint16_t> words = IdentityWords(records);
  bool written = ReplaceOrderFile(name, words);
  Report(Spaces(37), message_mode::kStand);
  KeepOnlyCopyOf(name);
  ForgetMemoryOrder(name);
  if (!written) {
    memoryOrders.push_back({name, records});
    if (std::find(namesReported.begin(), namesReported.end(), name) == namesReported.end()) {
      namesReported.push_back(name);
      ShowDiskMessage();
    }
  }
  Remember({name, FileChangeCount(), written, std::move(words)});
  CurrentTable.RecordCount = records;
}

void KeepIdentityOrderInMemory(const ShortString& name, std::uint16_t records, const ShortString& why) {
  if (std::find(namesReported.begin(), namesReported.end(), name) == namesReported.end()) {
    namesReported.push_back(name);
    Report(why, message_mode::kWaitKey);
  }
  KeepOnlyCopyOf(name);
  ForgetMemoryOrder(name);
  memoryOrders.push_back({name, records});
  Remember({name, FileChangeCount(), false, IdentityWords(records)});
  CurrentTable.RecordCount = records;
}

}  // namespace table_engine

std::uint16_t RecordNumberAt(const ShortString& name, std::uint16_t position) {
  const OrderCopy& copy = CopyOf(name);
  if (position >= copy.words.size()) return 0;
  SetRecordCountFromWords(copy.words.size());
  return copy.words[position];
}

bool SetRecordNumberAt(const ShortString& name, std::uint16_t position, std::uint16_t n) {
  table_engine::WriteCall call;
  if (table_engine::WritesStopped()) return false;
  OrderCopy& copy = SoleCopyOf(name);
  const std::size_t oldWords = copy.words.size();
  FaultPoint("order entry about to be written");
  bool written;
  if (copy.onDisk) {
    // One word in place, or the zeros up to it and the word at the end:
    // nothing that a kill can leave half done.
    const std::size_t from = std::min<std::size_t>(oldWords, position);
    std::vector<std::uint16_t> part(position + 1u - from, 0);
    part.back() = n;
    written = WriteInPlace(name, part, from, oldWords);
    if (written) {
      if (position >= oldWords) copy.words.resize(position + 1u, 0);
      copy.words[position] = n;
    }
  } else {
    std::vector<std::uint16_t> words = copy.words;  // none, or the order kept in memory
    if (position >= words.size()) words.resize(position + 1u, 0);
    words[position] = n;
    written = ReplaceOrderFile(name, words);
    if (written) copy.words = std::move(words);
  }
  if (!written) {
    table_engine::ReportWriteFailure();
    copies.clear();  // what reached the disk is read again next time
    return false;
  }
  ForgetMemoryOrder(name);
  copy.onDisk = true;
  SetRecordCountFromWords(copy.words.size());
  return true;
}

void ClearIndexBuffer() { CurrentTable.IndexBuffer.fill(0); }

bool FlushIndexBuffer(const ShortString& name) {
  table_engine::WriteCall call;
  if (table_engine::WritesStopped()) {
    ClearIndexBuffer();
    return false;
  }
  OrderCopy& copy = SoleCopyOf(name);
  std::vector<std::uint16_t> words = copy.words;
  const std::size_t oldWords = words.size();
  for (std::size_t i = 1; i <= kIndexBufferSlots && words.size() < kMaxWords; ++i) {
    if (CurrentTable.IndexBuffer[i] == 0) continue;
    if (words.empty()) words.push_back(0);  // the reserved word, written with the first entry
    words.push_back(CurrentTable.IndexBuffer[i]);
  }
  ClearIndexBuffer();
  // The first block makes the file; every later one only lengthens it and
  // is put at its end (cut back when it does not go in whole), as a folder
  // that takes no new files also allows. The file is the filter's work file,
  // which the filter checks whole before it copies it: it is not synced.
  bool written = true;
  if (!copy.onDisk)
    written = ReplaceOrderFile(name, words, false);
  else if (words.size() != oldWords)
    written = WriteInPlace(name, std::vector<std::uint16_t>(words.begin() + static_cast<long>(oldWords), words.end()),
                           oldWords, oldWords);
  if (!written) {
    table_engine::ReportWriteFailure();
    copies.clear();
    SetRecordCountFromWords(oldWords);
    return false;
  }
  ForgetMemoryOrder(name);
  copy.onDisk = true;
  copy.words = std::move(words);
  SetRecordCountFromWords(copy.words.size());
  return true;
}

void ResetRecordOrderState() {
  table_engine::EndReadRuns();
  copies.clear();
  memoryOrders.clear();
  namesReported.clear();
  openedTable = ShortString();
  headerCountOnDisk = 0;
  writtenSinceOpen = false;
  table_engine::ResetWriteFailures();
  table_io::ForgetResolvedNames();
}
