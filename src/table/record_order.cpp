#include "table/record_order.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "formats/little_endian.h"
#include "platform/cp852.h"
#include "table/file_io.h"
#include "table/table.h"

namespace {

constexpr std::size_t kMaxWords = 65536;  // positions 0..65535

// A copy of the order file last read, used while the file on disk is the
// same one: same inode, size, modification and change times. A file changed
// within the same clock tick as its copy was taken would look the same, so a
// copy is kept only of a file whose last change is well in the past.
struct OrderCopy {
  bool held = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  std::vector<std::uint8_t> bytes;
};
OrderCopy orderCopy;

constexpr long long kSettledNanoseconds = 100'000'000;  // 0.1 s: several timestamp ticks
// Whole-second timestamps come from a filesystem that rounds them down (FAT
// to 2 s), so the file may have changed up to that much later than it says.
constexpr long long kCoarseTimestampNanoseconds = 2'000'000'000;

bool SameFile(const OrderCopy& copy, const struct stat& st) {
  return copy.held && copy.device == st.st_dev && copy.inode == st.st_ino && copy.size == st.st_size &&
         copy.modified.tv_sec == st.st_mtim.tv_sec && copy.modified.tv_nsec == st.st_mtim.tv_nsec &&
         copy.changed.tv_sec == st.st_ctim.tv_sec && copy.changed.tv_nsec == st.st_ctim.tv_nsec;
}

bool ChangedLongAgo(const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return OrderFileSettled(st, now);
}

std::uint16_t WordAt(const std::uint8_t* bytes) { return DecodeUint16(bytes); }

std::size_t WordCount(const struct stat& st) {
  return std::min(static_cast<std::size_t>(st.st_size) / 2, kMaxWords);
}

void SetRecordCountFromWords(std::size_t words) {
  CurrentTable.RecordCount = static_cast<std::uint16_t>(words == 0 ? 0 : words - 1);
}

ShortString OrderFileName(const ShortString& name) { return name + ".ind"_cp; }

// The word at the position straight from the open file, keeping a copy of
// the whole file when it has settled.
std::uint16_t ReadWord(int fd, const struct stat& st, std::uint16_t position) {
  std::size_t words = WordCount(st);
  if (ChangedLongAgo(st)) {
    std::vector<std::uint8_t> bytes(words * 2);
    if (table_io::ReadAt(fd, bytes.data(), bytes.size(), 0) == static_cast<long>(bytes.size())) {
      orderCopy = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, std::move(bytes)};
      return WordAt(&orderCopy.bytes[position * 2u]);
    }
  }
  std::uint8_t word[2] = {0, 0};
  table_io::ReadAt(fd, word, 2, position * 2u);
  return WordAt(word);
}

// Opens the order file for writing, creating it; -1 when it cannot.
int OpenForWriting(const ShortString& name, struct stat& st) {
  orderCopy.held = false;
  int fd = table_io::OpenDosFile(OrderFileName(name), O_RDWR | O_CREAT);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Words in the file now, after a write (whatever part of it reached the disk).
std::size_t WordsNow(int fd, std::size_t fallback) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? WordCount(st) : fallback;
}

void PutWord(std::vector<std::uint8_t>& bytes, std::uint16_t word) {
  bytes.resize(bytes.size() + 2);
  EncodeUint16(word, &bytes[bytes.size() - 2]);
}

}  // namespace

bool OrderFileSettled(const struct stat& st, const timespec& now) {
  long long age = (static_cast<long long>(now.tv_sec) - st.st_ctim.tv_sec) * 1'000'000'000LL +
                  (now.tv_nsec - st.st_ctim.tv_nsec);
  long long settle = kSettledNanoseconds;
  if (st.st_ctim.tv_nsec == 0 && st.st_mtim.tv_nsec == 0) settle += kCoarseTimestampNanoseconds;
  return age > settle;
}

std::uint16_t RecordNumberAt(const ShortString& name, std::uint16_t position) {
  ShortString file = OrderFileName(name);
  struct stat st {};
  if (!table_io::StatDosFile(file, st) || !S_ISREG(st.st_mode)) return 0;
  std::size_t words = WordCount(st);
  if (position >= words) return 0;
  if (SameFile(orderCopy, st)) {
    SetRecordCountFromWords(words);
    return WordAt(&orderCopy.bytes[position * 2u]);
  }

  int fd = table_io::OpenDosFile(file, O_RDONLY);
  if (fd < 0) return 0;
  std::uint16_t result = 0;
  if (fstat(fd, &st) == 0 && position < WordCount(st)) {
    result = ReadWord(fd, st, position);
    SetRecordCountFromWords(WordCount(st));
  }
  close(fd);
  return result;
}

void SetRecordNumberAt(const ShortString& name, std::uint16_t position, std::uint16_t n) {
  struct stat st {};
  int fd = OpenForWriting(name, st);
  if (fd < 0) return;
  std::size_t words = static_cast<std::size_t>(st.st_size) / 2;
  std::size_t from = std::min<std::size_t>(words, position);
  std::vector<std::uint8_t> bytes((position - from) * 2, 0);
  PutWord(bytes, n);
  table_io::WriteAt(fd, bytes.data(), bytes.size(), from * 2);
  SetRecordCountFromWords(WordsNow(fd, std::min(std::max<std::size_t>(words, position + 1u), kMaxWords)));
  close(fd);
}

void ClearIndexBuffer() { CurrentTable.IndexBuffer.fill(0); }

void FlushIndexBuffer(const ShortString& name) {
  struct stat st {};
  int fd = OpenForWriting(name, st);
  if (fd >= 0) {
    std::size_t words = static_cast<std::size_t>(st.st_size) / 2;
    std::size_t at = std::max<std::size_t>(words, 1);
    std::vector<std::uint8_t> bytes;
    if (words == 0) PutWord(bytes, 0);  // the reserved word, written with the first entry
    for (std::size_t i = 1; i <= kIndexBufferSlots; ++i)
      if (CurrentTable.IndexBuffer[i] != 0) PutWord(bytes, CurrentTable.IndexBuffer[i]);
    std::size_t entries = (bytes.size() - (words == 0 ? 2 : 0)) / 2;
    if (entries > 0) {
      std::size_t start = words == 0 ? 0 : at;
      table_io::WriteAt(fd, bytes.data(), bytes.size(), start * 2);
      words = WordsNow(fd, at + entries);
    }
    SetRecordCountFromWords(std::min(words, kMaxWords));
    close(fd);
  }
  ClearIndexBuffer();
}

void ResetRecordOrderState() {
  orderCopy = OrderCopy{};
  table_io::ForgetResolvedNames();
}
