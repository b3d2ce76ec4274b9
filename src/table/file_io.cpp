#include "table/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/dos_path.h"
#include "files/storage.h"
#include "terminal/fatal.h"

namespace table_io {

namespace {
// The last name that resolved to itself: the resolver always takes a file of
// exactly that name when there is one, so while it exists it is the answer
// without resolving again.
std::string selfResolvedName;

int OpenPath(const char* path, int flags) { return storage::Open(path, flags); }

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
  std::size_t got = 0;
  return storage::ReadAt(fd, data, count, offset, got) ? static_cast<long>(got) : -1;
}

bool WriteAt(int fd, const void* data, std::size_t count, std::uint64_t offset) {
  return storage::WriteAllAt(fd, data, count, offset);
}

bool Close(int fd) { return storage::Close(fd); }

void CloseOrEnd(int fd) {
  if (!storage::Close(fd)) EndWithOsError();
}

void EndWithOsError() { RuntimeError(DosErrorFromErrno(errno)); }

}  // namespace table_io
