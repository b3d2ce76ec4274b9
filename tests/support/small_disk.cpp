/*
 * Mounts throwaway file systems for tests and makes them fail on demand. Both constructors first
 * enter the private mount namespace and then go on step by step; a step that fails leaves its text
 * in why_, which is what ok() tests. The destructors undo only what was reached, going by
 * mounted_, ownsDir_ and image_. Filling, remounting and shutting down act on dir_, so they need a
 * constructor that succeeded.
 */
#include "small_disk.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "process/process.h"

namespace fs = std::filesystem;

namespace {

// Once per process: a mount namespace of its own, whose mounts reach no one else.
std::string PrivateMounts() {
  // The initializer of the static runs on the first call only, so later disks and images get the
  // same answer without another unshare. An empty string means success.
  static const std::string problem = []() -> std::string {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    // A new namespace keeps the propagation type of the mounts it copies, so under a shared / a
    // mount made here would still reach the parent namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("making mounts private: ") + std::strerror(errno);
    return {};
  }();
  return problem;
}

}  // namespace

SmallDisk::SmallDisk(std::size_t bytes, const fs::path& at) {
  why_ = PrivateMounts();
  std::string pattern = (fs::temp_directory_path() / "lamelio-disk-XXXXXX").string();
  if (why_.empty() && at.empty() && !mkdtemp(pattern.data())) why_ = std::string("mkdtemp: ") + std::strerror(errno);
  if (!why_.empty()) {
    why_ = "cannot mount a small tmpfs here (" + why_ + ")";
    return;
  }
  dir_ = at.empty() ? fs::path(pattern) : at;
  ownsDir_ = at.empty();
  std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why_ = std::string("cannot mount a small tmpfs here (mount: ") + std::strerror(errno) + ")";
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  // Detaching works even while files in the mount are open, and has to come before the remove,
  // which cannot delete a mount point.
  if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  std::error_code ec;
  if (ownsDir_) fs::remove(dir_, ec);
}

void SmallDisk::Fill(std::size_t leaveFree) {
  int fd = open((dir_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::vector<char> block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {}
  // Single bytes use up what is left once a whole block no longer fits.
  while (write(fd, block.data(), 1) > 0) {}
  struct stat st {};
  // Room comes back in whole pages: with 4096-byte pages, a filler of 40960 bytes cut by 5000
  // keeps 35960, which still needs 9 of its 10 pages, so 4096 bytes come free.
  if (leaveFree > 0 && fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) >= leaveFree)
    (void)ftruncate(fd, st.st_size - static_cast<off_t>(leaveFree));
  close(fd);
}

void SmallDisk::Free() {
  std::error_code ec;
  fs::remove(dir_ / ".filler", ec);
}

bool SmallDisk::SetReadOnly(bool readOnly) {
  unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
  return mount("tmpfs", dir_.c_str(), "tmpfs", flags, nullptr) == 0;
}

namespace {

// The shutdown of ext4 (and XFS): flush the journal, drop the data not yet written.
constexpr unsigned long kShutdown = _IOR('X', 125, std::uint32_t);
constexpr std::uint32_t kFlushJournalOnly = 0x1, kFlushNothing = 0x2;

}  // namespace

Ext4Image::Ext4Image(const fs::path& at) : dir_(at) {
  why_ = PrivateMounts();
  std::string pattern = (fs::temp_directory_path() / "lamelio-ext4-XXXXXX").string();
  int fd = why_.empty() ? mkstemp(pattern.data()) : -1;
  if (why_.empty() && fd < 0) why_ = std::string("mkstemp: ") + std::strerror(errno);
  if (fd >= 0) {
    image_ = pattern;
    if (ftruncate(fd, 64 << 20) != 0) why_ = std::string("ftruncate: ") + std::strerror(errno);
    close(fd);
  }
  if (why_.empty()) {
    ProcessResult made = RunProcess({"mkfs.ext4", "-q", "-F", image_.string()});
    if (made.startError != 0 || made.exitCode != 0) why_ = "mkfs.ext4 failed";
  }
  if (why_.empty() && !Mount()) why_ = "mount -o loop failed";
  if (!why_.empty()) why_ = "no loop-mounted ext4 image here (" + why_ + ")";
}

Ext4Image::~Ext4Image() {
  if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  std::error_code ec;
  if (!image_.empty()) fs::remove(image_, ec);
}

bool Ext4Image::Mount() {
  mounted_ =
      RunProcess({"mount", "-t", "ext4", "-o", "loop,noauto_da_alloc", image_.string(), dir_.string()}).exitCode == 0;
  return mounted_;
}

bool Ext4Image::PowerCut() {
  int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::uint32_t how = kFlushJournalOnly;
  bool cut = fd >= 0 && ioctl(fd, kShutdown, &how) == 0;
  if (fd >= 0) close(fd);
  if (!cut) return false;
  // This umount does not detach, so a file still open in the mount makes it fail; mounted_ then
  // stays true for the destructor and the result is false.
  mounted_ = RunProcess({"umount", dir_.string()}).exitCode != 0;
  return !mounted_ && Mount();
}

bool Ext4Image::StopWrites() {
  int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::uint32_t how = kFlushNothing;
  bool stopped = fd >= 0 && ioctl(fd, kShutdown, &how) == 0;
  if (fd >= 0) close(fd);
  return stopped;
}
