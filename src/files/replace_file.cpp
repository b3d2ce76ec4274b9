#include "files/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "files/storage.h"

namespace fs = std::filesystem;

namespace {

// The named temporaries that an ending signal removes, as plain bytes for
// the signal handler.
constexpr int kSignalSlots = 8;
char signalSlots[kSignalSlots][PATH_MAX];

// Keeps the ending signals waiting while a temporary gets or loses its name,
// so that the handler never misses a name nor removes a renamed file.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

std::string Prefix(std::string_view tag) { return "." + std::string(tag) + "-"; }

// A process that has ended, also one that nobody has reaped yet (a child
// killed together with the program that started it).
bool IsGone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!stat) return false;
  // pid (comm) state ...: the state follows the last ")".
  std::string text(512, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), stat));
  std::fclose(stat);
  std::size_t close = text.rfind(')');
  char state = close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
  return state == 'Z' || state == 'X';
}

// The process number in ".TAG-PID-N"; 0 when the name is not of that form.
pid_t WriterOf(const std::string& name, const std::string& prefix) {
  if (name.rfind(prefix, 0) != 0) return 0;
  std::size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 9) return 0;
  std::string pid = name.substr(prefix.size(), dash - prefix.size());
  if (pid.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<pid_t>(std::stol(pid));
}

// The target's mode, and its owner and group where the program may set
// them, for the file that replaces it: a folder shared by a group stays
// writable for the group. A new file keeps the mode it was made with.
void TakeOwnership(int fd, const fs::path& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  (void)fchmod(fd, st.st_mode & 07777);
  struct stat now {};
  if (fstat(fd, &now) == 0 && (now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
      fchown(fd, st.st_uid, st.st_gid) != 0)
    (void)fchown(fd, static_cast<uid_t>(-1), st.st_gid);  // a member of the group may still give it the group
  (void)fchmod(fd, st.st_mode & 07777);                    // chown clears the set-id bits
}

}  // namespace

fs::path FolderOf(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

void SweepTemporaries(const fs::path& folder, std::string_view tag) {
  const std::string prefix = Prefix(tag);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    pid_t writer = WriterOf(it->path().filename().string(), prefix);
    if (writer > 0 && IsGone(writer)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

bool SyncFile(const fs::path& path) { return storage::SyncFile(path); }
bool SyncFolder(const fs::path& folder) { return storage::SyncFolder(folder); }

bool IsWriteProtected(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (geteuid() == 0) return (st.st_mode & 0222) == 0;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

void RemoveNamedTemporariesOnSignal() {
  for (auto& slot : signalSlots)
    if (slot[0] != '\0') unlink(slot);
}

ReplaceFile::ReplaceFile(fs::path target, Options options)
    : target_(std::move(target)), folder_(FolderOf(target_)), options_(std::move(options)) {
  if (options_.tag.empty()) options_.tag = target_.filename().string();
}

bool ReplaceFile::Create() {
  Abandon();
  if (IsWriteProtected(target_)) return storage::Refuse("open", target_, EACCES);
  SweepTemporaries(folder_, options_.tag);
  if (!options_.namedOnly) {
    fd_ = storage::Open(folder_, O_TMPFILE | O_RDWR, options_.mode);
    if (fd_ >= 0) {
      TakeOwnership(fd_, target_);
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return false;
  }
  if (!CreateNamed()) return false;
  TakeOwnership(fd_, target_);
  return true;
}

bool ReplaceFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  return storage::WriteAll(fd_, data, size);
}

// A fresh ".TAG-PID-N" beside the target, by its number within the process.
bool ReplaceFile::NameFree(std::string& name) {
  static unsigned serial = 0;
  name = (target_.parent_path() / (Prefix(options_.tag) + std::to_string(getpid()) + "-" + std::to_string(serial++)))
             .string();
  if (name.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

bool ReplaceFile::CreateNamed() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name;
    if (!NameFree(name)) return false;
    EndingSignalsHeld held;
    fd_ = storage::OpenNamedTemporary(name, O_RDWR | O_CREAT | O_EXCL, options_.mode);
    if (fd_ >= 0) {
      Remember(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool ReplaceFile::GiveName() {
  if (!name_.empty()) return true;
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  const std::string fdPath = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name;
    if (!NameFree(name)) return false;
    EndingSignalsHeld held;
    if (linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
      Remember(name);
      return true;
    }
    if (errno != EEXIST) break;
  }
  // Where it cannot be linked (no /proc), its bytes go to a named temporary.
  return CopyToNamed();
}

bool ReplaceFile::CopyToNamed() {
  const int unnamed = fd_;
  fd_ = -1;
  struct stat st {};
  bool ok = fstat(unnamed, &st) == 0 && lseek(unnamed, 0, SEEK_SET) == 0 && CreateNamed();
  std::vector<char> buffer(64 * 1024);
  while (ok) {
    ssize_t n = read(unnamed, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = storage::WriteAll(fd_, buffer.data(), static_cast<std::size_t>(n));
  }
  ok = ok && fchmod(fd_, st.st_mode & 07777) == 0 && storage::Sync(fd_);
  int err = errno;
  storage::Close(unnamed);
  errno = err;
  return ok;
}

bool ReplaceFile::Commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  // The writes in place that this file rests on (the orders a FAX sheet
  // numbers) reach the disk before it.
  if (options_.synced && (!storage::SyncWrittenFiles() || !storage::Sync(fd_))) return false;
  if (!GiveName()) return false;
  int fd = fd_;
  fd_ = -1;
  if (!storage::Close(fd)) return false;
  {
    EndingSignalsHeld held;
    if (!storage::Rename(name_, target_)) return false;
    Forget();
  }
  return !options_.synced || storage::SyncFolder(folder_);
}

void ReplaceFile::Abandon() {
  int err = errno;
  if (fd_ >= 0) storage::Close(fd_);
  fd_ = -1;
  if (!name_.empty()) {
    EndingSignalsHeld held;
    storage::Remove(name_);
    Forget();
  }
  errno = err;
}

void ReplaceFile::Remember(const fs::path& name) {
  name_ = name;
  if (!options_.removedOnEndingSignal) return;
  for (int i = 0; i < kSignalSlots; ++i) {
    if (signalSlots[i][0] != '\0') continue;
    std::memcpy(signalSlots[i], name_.c_str(), name_.native().size() + 1);
    signalSlot_ = i;
    return;
  }
}

void ReplaceFile::Forget() {
  name_.clear();
  if (signalSlot_ >= 0) signalSlots[signalSlot_][0] = '\0';
  signalSlot_ = -1;
}
