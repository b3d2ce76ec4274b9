/*
 * Maps record numbers from 1 to byte offsets and moves whole records through the storage layer.
 * Open sets the descriptor and the record count, which Write raises on appending; Close syncs only
 * if something was written. Errors in Read and Write end the program, while Open mostly answers
 * false.
 */
#include "formats/fixed_record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "files/dos_path.h"
#include "files/storage.h"
#include "terminal/fatal.h"

namespace {

[[noreturn]] void FailWithErrno() { RuntimeError(DosErrorFromErrno(errno)); }

}  // namespace

bool FixedRecordFile::Open(const ShortString& dosName) {
  Close();
  std::optional<std::filesystem::path> path = ResolveDosName(dosName);
  if (!path) return false;
  fd_ = storage::Open(*path, O_RDWR);
  // O_EXCL makes creation fail if the file has appeared since the first try.
  if (fd_ < 0 && errno == ENOENT) fd_ = storage::Open(*path, O_RDWR | O_CREAT | O_EXCL);
  if (fd_ < 0) return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) FailWithErrno();
  if (!S_ISREG(info.st_mode)) {
    Close();
    return false;
  }
  off_t whole = info.st_size / static_cast<off_t>(recordSize_);
  // With 27-byte records, 100 bytes give a count of 3; the next append starts at byte 81, over the
  // partial record. The minimum is taken in off_t, before narrowing to int.
  count_ = static_cast<int>(std::min<off_t>(whole, maxCount_));
  return true;
}

bool FixedRecordFile::Close() {
  // The records written are on disk before anything that rests on them.
  bool ok = fd_ < 0 || !written_ || storage::SyncData(fd_);
  if (fd_ >= 0 && !storage::Close(fd_)) ok = false;
  fd_ = -1;
  count_ = 0;
  written_ = false;
  return ok;
}

void FixedRecordFile::Read(int index, std::uint8_t* bytes) {
  off_t at = static_cast<off_t>(index - 1) * static_cast<off_t>(recordSize_);
  std::size_t got = 0;
  if (!storage::ReadAt(fd_, bytes, recordSize_, static_cast<std::uint64_t>(at), got)) FailWithErrno();
  // A short read sets no errno, so it needs its own error code.
  if (got != recordSize_) RuntimeError(dos_error::kDiskRead);
}

void FixedRecordFile::Write(int index, const std::uint8_t* bytes) {
  off_t at = static_cast<off_t>(index - 1) * static_cast<off_t>(recordSize_);
  written_ = true;
  if (!storage::WriteAllAt(fd_, bytes, recordSize_, static_cast<std::uint64_t>(at))) FailWithErrno();
  if (index > count_) count_ = index;
}
