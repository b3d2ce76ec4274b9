#include "formats/fixed_record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "files/dos_path.h"
#include "terminal/fatal.h"

namespace {

[[noreturn]] void FailWithErrno() { RuntimeError(DosErrorFromErrno(errno)); }

}  // namespace

bool FixedRecordFile::Open(const ShortString& dosName) {
  Close();
  std::optional<std::filesystem::path> path = ResolveDosName(dosName);
  if (!path) return false;
  fd_ = ::open(path->c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0 && errno == ENOENT) fd_ = ::open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) FailWithErrno();
  if (!S_ISREG(info.st_mode)) {
    Close();
    return false;
  }
  off_t whole = info.st_size / static_cast<off_t>(recordSize_);
  count_ = static_cast<int>(std::min<off_t>(whole, maxCount_));
  return true;
}

void FixedRecordFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  count_ = 0;
}

void FixedRecordFile::Read(int index, std::uint8_t* bytes) {
  off_t at = static_cast<off_t>(index - 1) * static_cast<off_t>(recordSize_);
  ssize_t got = ::pread(fd_, bytes, recordSize_, at);
  if (got < 0) FailWithErrno();
  if (static_cast<std::size_t>(got) != recordSize_) RuntimeError(dos_error::kDiskRead);
}

void FixedRecordFile::Write(int index, const std::uint8_t* bytes) {
  off_t at = static_cast<off_t>(index - 1) * static_cast<off_t>(recordSize_);
  ssize_t put = ::pwrite(fd_, bytes, recordSize_, at);
  if (put < 0) FailWithErrno();
  if (static_cast<std::size_t>(put) != recordSize_) RuntimeError(dos_error::kDiskWrite);
  if (index > count_) count_ = index;
}
