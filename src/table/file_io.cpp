#include "table/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/dos_path.h"
#include "terminal/fatal.h"

namespace table_io {

namespace {
// The last name that resolved to itself: the resolver always takes a file of
// exactly that name when there is one, so while it exists it is the answer
// without resolving again.
std::string selfResolvedName;

int OpenPath(const char* path, int flags) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int OpenDosFile(const ShortString& dosName, int flags) {
  // A file that is not there may be created only where the resolver says.
  if (!(flags & O_CREAT) && !selfResolvedName.empty() && dosName.view() == selfResolvedName) {
    int fd = OpenPath(selfResolvedName.c_str(), flags);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  auto path = ResolveDosName(dosName);
  if (!path) {
    errno = ENOENT;
    return -1;
  }
  int fd = OpenPath(path->c_str(), flags);
  if (fd >= 0 && path->native() == dosName.view()) selfResolvedName = path->native();
  return fd;
}

bool StatDosFile(const ShortString& dosName, struct stat& info) {
  if (!selfResolvedName.empty() && dosName.view() == selfResolvedName &&
      ::stat(selfResolvedName.c_str(), &info) == 0)
    return true;
  auto path = ResolveDosName(dosName);
  if (!path) {
    errno = ENOENT;
    return false;
  }
  if (::stat(path->c_str(), &info) != 0) return false;
  if (path->native() == dosName.view()) selfResolvedName = path->native();
  return true;
}

void ForgetResolvedNames() { selfResolvedName.clear(); }

long ReadAt(int fd, void* data, std::size_t count, std::uint64_t offset) {
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long WriteAt(int fd, const void* data, std::size_t count, std::uint64_t offset) {
  const auto* in = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, in + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

void CloseOrEnd(int fd) {
  if (::close(fd) != 0 && errno != EINTR) EndWithOsError();
}

void EndWithOsError() { RuntimeError(DosErrorFromErrno(errno)); }

}  // namespace table_io
