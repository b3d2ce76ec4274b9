#include "files/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

int lockFd = -1;  // the folder's descriptor while the lock is held
dev_t lockDevice = 0;
ino_t lockInode = 0;

}  // namespace

bool LockWorkingFolder() {
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    return true;  // a folder that cannot be looked at fails at its first file
  }
  if (lockFd >= 0 && st.st_dev == lockDevice && st.st_ino == lockInode) {
    close(fd);
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    return err != EWOULDBLOCK;
  }
  UnlockWorkingFolder();
  lockFd = fd;
  lockDevice = st.st_dev;
  lockInode = st.st_ino;
  return true;
}

void UnlockWorkingFolder() {
  if (lockFd >= 0) close(lockFd);
  lockFd = -1;
}

std::string FolderInUseText(const std::filesystem::path& folder) {
  return "V priečinku " + folder.string() + " už pracuje iný Lamelio; druhý sa nespustí.";
}
