/*
 * Wraps the system's file calls and keeps book of what is not yet on disk. Open enters a writing
 * descriptor in openFiles; a write or truncation marks it, a sync clears the mark, and Close moves
 * a mark still set to writtenClosed, so that SyncWrittenFiles finds both kinds. Failures pass
 * through Fail, which keeps them and leaves errno set. Writes, truncations, syncs, renames and
 * removals first count themselves for the fault seam, and old contents go to images before they
 * change.
 */
#include "files/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "files/plain_write.h"
#include "files/storage_log.h"
#include "files/whole_file.h"

namespace fs = std::filesystem;

namespace storage {

namespace {

// A descriptor opened for writing: its file, and whether it was written
// since its last sync.
struct OpenFile {
  std::string name;  // as the caller gave it, for messages and the log
  std::string key;   // absolute, to know the file again
  // Made with O_TMPFILE: it has no name, so its key stays empty and neither an image nor a
  // closed-file mark is kept for it.
  bool temporary = false;
  bool written = false;
  bool passedBy = false;  // by SyncWrittenFiles: a work file, a named temporary
};

Failure lastFailure;
std::unordered_map<int, OpenFile> openFiles;
std::set<std::string> writtenClosed;  // keys of files closed with unsynced writes

// --- the seam ---

struct ArmedFault {
  long n = 0;  // 0: none
  int error = 0;
};
// Both arrays are indexed by the value of faults::Operation, so a further kind needs a larger size
// here.
ArmedFault armed[3];
long counted[3] = {0, 0, 0};

struct Image {
  std::optional<std::vector<std::uint8_t>> bytes;  // nothing: the file was not there
  bool byEntry = false;              // kept until its folder is synced
};
bool recording = false;
std::map<std::string, Image> images;
long mutating = 0, cutAt = 0;
void (*afterCut)() = nullptr;

// The first image of a file wins: later writes must not replace it, because it holds the contents
// a power cut goes back to.
void KeepImage(const std::string& key, bool byEntry) {
  if (!recording || key.empty() || images.count(key)) return;
  images[key] = Image{ReadWholeFile(key), byEntry};
}

// Purely by the text of the path, so it also works for a file that is not there: in /w, "a/../b"
// gives "/w/b". Symbolic links are not followed, so a file reached through one has a second key.
std::string KeyOf(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return (ec ? path : absolute).lexically_normal().string();
}

// Counts a mutating operation; at the armed one the power goes.
void Mutating() {
  // The count is at least 1 here, so a cutAt of 0 never matches.
  if (++mutating != cutAt) return;
  faults::PowerCut();
  if (afterCut) afterCut();
}

// True when the armed fault of this kind strikes now (errno is then set).
bool Strikes(faults::Operation operation) {
  const auto kind = static_cast<std::size_t>(operation);
  ++counted[kind];
  // A fault strikes once and is then disarmed: with n = 2 the first operation passes, the second
  // fails and the third passes again.
  if (armed[kind].n == 0 || counted[kind] != armed[kind].n) return false;
  armed[kind].n = 0;
  errno = armed[kind].error;
  return true;
}

// Always false, so that callers can return it directly. errno is set last because writing the log
// may change it.
bool Fail(const char* operation, const std::string& file, int error, bool logged = true) {
  lastFailure = Failure{operation, file, error};
  if (logged) AppendLogEntry(std::string(operation) + " " + file + ": " + std::strerror(error));
  errno = error;
  return false;
}

std::string NameOf(int fd) {
  auto it = openFiles.find(fd);
  return it == openFiles.end() ? "descriptor " + std::to_string(fd) : it->second.name;
}

// Called before the bytes go out, while the image can still be read from the file. The mark is set
// even if the write then fails, since part of it may have arrived.
void NoteWritten(int fd) {
  auto it = openFiles.find(fd);
  if (it == openFiles.end() || it->second.written) return;
  it->second.written = true;
  if (!it->second.temporary) KeepImage(it->second.key, false);
}

void NoteSynced(const std::string& key) {
  writtenClosed.erase(key);
  auto it = images.find(key);
  // Syncing a file's data does not make its rename or removal durable, so an image kept by entry
  // waits for SyncFolder.
  if (it != images.end() && !it->second.byEntry) images.erase(it);
}

// One call counts as one operation, however many pieces the system takes it in. If 4 of 10 bytes
// for offset 100 are taken, the next round writes the other 6 at 104. Without an offset the
// descriptor's own position moves on.
bool WriteLoop(int fd, const char* data, std::size_t count, std::optional<std::uint64_t> offset) {
  Mutating();
  if (Strikes(faults::Operation::kWrite)) return Fail("write", NameOf(fd), errno);
  NoteWritten(fd);
  while (count > 0) {
    ssize_t n = offset ? pwrite(fd, data, count, static_cast<off_t>(*offset)) : write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("write", NameOf(fd), errno);
    if (n == 0) return Fail("write", NameOf(fd), ENOSPC);
    data += n;
    count -= static_cast<std::size_t>(n);
    if (offset) *offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool SyncDescriptor(int fd, bool dataOnly) {
  Mutating();
  if (Strikes(faults::Operation::kSync)) return Fail("sync", NameOf(fd), errno);
  int rc;
  do rc = dataOnly ? fdatasync(fd) : fsync(fd);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) return Fail("sync", NameOf(fd), errno);
  auto it = openFiles.find(fd);
  if (it != openFiles.end()) {
    // Reached only after a successful sync; after a failed one the mark stays and SyncWrittenFiles
    // takes the file up again.
    it->second.written = false;
    if (!it->second.temporary) NoteSynced(it->second.key);
  }
  return true;
}

}  // namespace

const Failure& LastStorageFailure() { return lastFailure; }

mode_t ModeFor(const fs::path& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  // The umask can only be read by setting it, so it is set and put back at once. With a umask of
  // 022 a new file gets 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return kNewFileMode & ~mask;
}

// Clears the bookkeeping only: no descriptor is closed, and one still open is from then on named
// by its number.
void ResetStorageState() {
  lastFailure = Failure{};
  openFiles.clear();
  writtenClosed.clear();
  for (auto& fault : armed) fault = ArmedFault{};
  for (auto& count : counted) count = 0;
  recording = false;
  images.clear();
  mutating = cutAt = 0;
  afterCut = nullptr;
}

namespace {
int OpenPassedBy(const fs::path& path, int flags, mode_t mode) {
  int fd = Open(path, flags, mode);
  // A failed open gives -1, which is never in the map, so nothing is marked.
  if (auto it = openFiles.find(fd); it != openFiles.end()) it->second.passedBy = true;
  return fd;
}
}  // namespace

int OpenWorkFile(const fs::path& path, int flags) { return OpenPassedBy(path, flags, kNewFileMode); }
int OpenNamedTemporary(const fs::path& path, int flags, mode_t mode) { return OpenPassedBy(path, flags, mode); }

int Open(const fs::path& path, int flags, mode_t mode) {
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  // O_TMPFILE contains the bit of O_DIRECTORY, so the whole mask is compared; a test for any
  // common bit would take a plain folder open for a temporary.
  const bool temporary = (flags & O_TMPFILE) == O_TMPFILE;
  // A file without a write bit is write-protected, also for root, whom the
  // system lets write anything: it is not opened for writing in place either.
  if (writing && !temporary && geteuid() == 0) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
      Fail("open", path.string(), EACCES);
      return -1;
    }
  }
  std::string key;
  if (writing && !temporary) {
    key = KeyOf(path);
    // These flags can make or empty the file within open itself, so the image has to be taken
    // before it.
    if (flags & (O_CREAT | O_TRUNC)) KeepImage(key, false);
  }
  int fd;
  do fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // An unnamed temporary that the file system cannot make is no failure:
    // the caller makes a named one.
    const bool noUnnamed = temporary && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
    // A missing file and a failed open for reading are kept for LastStorageFailure but not logged.
    Fail("open", path.string(), errno, writing && errno != ENOENT && !noUnnamed);
    return -1;
  }
  // A descriptor closed past the layer and given out again is known afresh.
  if (writing) openFiles[fd] = OpenFile{temporary ? path.string() + " (temporary)" : path.string(), key, temporary};
  else openFiles.erase(fd);
  return fd;
}

// The end of the file is no failure: 64 bytes asked for at offset 80 of a 100-byte file give true
// and got = 20, so the caller must compare got with count. The descriptor's own position does not
// move.
bool ReadAt(int fd, void* data, std::size_t count, std::uint64_t offset, std::size_t& got) {
  auto* out = static_cast<char*>(data);
  got = 0;
  while (got < count) {
    ssize_t n = pread(fd, out + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("read", NameOf(fd), errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t count) {
  return WriteLoop(fd, static_cast<const char*>(data), count, std::nullopt);
}

bool WriteAllAt(int fd, const void* data, std::size_t count, std::uint64_t offset) {
  return WriteLoop(fd, static_cast<const char*>(data), count, offset);
}

bool Truncate(int fd, std::uint64_t length) {
  Mutating();
  // Truncations count as writes for FailNth.
  if (Strikes(faults::Operation::kWrite)) return Fail("truncate", NameOf(fd), errno);
  NoteWritten(fd);
  int rc;
  do rc = ftruncate(fd, static_cast<off_t>(length));
  while (rc != 0 && errno == EINTR);
  return rc == 0 || Fail("truncate", NameOf(fd), errno);
}

bool SyncData(int fd) { return SyncDescriptor(fd, true); }
bool Sync(int fd) { return SyncDescriptor(fd, false); }

bool SyncFile(const fs::path& path) {
  int fd = Open(path, O_RDONLY);
  if (fd < 0) return false;
  // Known by its key, so that SyncWrittenFiles does not sync it again.
  openFiles[fd] = OpenFile{path.string(), KeyOf(path)};
  const bool ok = Sync(fd);
  const int err = errno;
  // Forgotten before the close, as the system may give the number out again afterwards.
  openFiles.erase(fd);
  close(fd);
  errno = err;
  return ok;
}

bool SyncFolder(const fs::path& folder) {
  Mutating();
  const fs::path name = folder.empty() ? fs::path(".") : folder;
  if (Strikes(faults::Operation::kSync)) return Fail("sync", name.string(), errno);
  int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail("sync", name.string(), errno);
  int rc = fsync(fd);
  int err = errno;
  close(fd);
  // Some file systems cannot sync a folder; their renames are then as safe as they get.
  if (rc != 0 && err != EINVAL && err != EROFS) return Fail("sync", name.string(), err);
  // The made-up name "entry" gives the folder the same form as the parents of the image keys: for
  // "." in /w the key is "/w/entry" and its parent "/w". Normalizing the folder alone could leave
  // a slash at the end, and nothing would match.
  const fs::path key = fs::path(KeyOf(name / "entry")).parent_path();
  for (auto it = images.begin(); it != images.end();)
    it = it->second.byEntry && fs::path(it->first).parent_path() == key ? images.erase(it) : std::next(it);
  return true;
}

bool Close(int fd) {
  auto it = openFiles.find(fd);
  std::string name;
  if (it != openFiles.end()) {
    // The unsynced mark must outlive the descriptor, so it passes to the file's key.
    if (it->second.written && !it->second.temporary && !it->second.passedBy) writtenClosed.insert(it->second.key);
    name = it->second.name;
    openFiles.erase(it);
  }
  // On Linux the descriptor is already released when close reports EINTR; a second close could hit
  // another file that got the number.
  if (close(fd) == 0 || errno == EINTR) return true;
  return Fail("close", name.empty() ? "descriptor " + std::to_string(fd) : name, errno);
}

// Open descriptors keep the key of the old name, so a file is closed before it is renamed, as
// ReplaceFile::Commit does.
bool Rename(const fs::path& from, const fs::path& to) {
  Mutating();
  if (Strikes(faults::Operation::kRename)) return Fail("rename", from.string() + " to " + to.string(), errno);
  const std::string fromKey = KeyOf(from), toKey = KeyOf(to);
  KeepImage(toKey, true);
  if (rename(from.c_str(), to.c_str()) != 0) return Fail("rename", from.string() + " to " + to.string(), errno);
  images.erase(fromKey);
  // Data not yet synced moves along with the file, so the mark must follow to the new name.
  if (writtenClosed.erase(fromKey)) writtenClosed.insert(toKey);
  return true;
}

bool Remove(const fs::path& path) {
  Mutating();
  const std::string key = KeyOf(path);
  KeepImage(key, true);
  if (unlink(path.c_str()) == 0) {
    writtenClosed.erase(key);
    return true;
  }
  // A file that was not there still gives false with ENOENT, but no log line.
  return Fail("remove", path.string(), errno, errno != ENOENT);
}

bool Refuse(const char* operation, const fs::path& file, int error) { return Fail(operation, file.string(), error); }

bool SyncWrittenFiles() {
  // SyncData stands before "&& ok" below, so that one failure does not keep the remaining files
  // from being synced.
  bool ok = true;
  for (auto& [fd, file] : openFiles)
    if (file.written && !file.temporary && !file.passedBy) ok = SyncData(fd) && ok;
  for (auto it = writtenClosed.begin(); it != writtenClosed.end();) {
    // Copied, and the iterator moved on, before the sync, because NoteSynced erases this key from
    // the set being walked.
    const std::string key = *it++;
    // Not blocking: whatever has the name now is no reason to wait.
    int fd = open(key.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      close(fd);
      fd = -1;
      errno = ENOENT;
    }
    if (fd < 0) {
      // A file that is gone, or whose name now belongs to something not regular, has nothing left
      // to sync. Other errors leave the key in place for the next call.
      if (errno == ENOENT) writtenClosed.erase(key);
      else ok = Fail("sync", key, errno);
      continue;
    }
    // Entered for the moment so that SyncDescriptor finds the key and clears its mark and image.
    openFiles[fd] = OpenFile{key, key, false, true};
    ok = SyncData(fd) && ok;
    openFiles.erase(fd);
    close(fd);
  }
  return ok;
}

bool HasUnsyncedWrites() {
  if (!writtenClosed.empty()) return true;
  for (const auto& [fd, file] : openFiles)
    if (file.written && !file.temporary && !file.passedBy) return true;
  return false;
}

namespace faults {

void FailNth(Operation operation, long n, int error) {
  const auto kind = static_cast<std::size_t>(operation);
  armed[kind] = ArmedFault{n, error};
  // Counting starts afresh, so n is relative to this call; an n of 0 disarms the kind.
  counted[kind] = 0;
}

void RecordForPowerCut() { recording = true; }

// Works with plain calls, so that putting the files back is neither counted nor logged. Recording
// stays on, and the cleared marks leave nothing waiting for a sync.
void PowerCut() {
  for (const auto& [key, image] : images) {
    if (!image.bytes) {
      unlink(key.c_str());
      continue;
    }
    int fd = open(key.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (fd < 0) continue;
    WritePlain(fd, {reinterpret_cast<const char*>(image.bytes->data()), image.bytes->size()});
    close(fd);
  }
  images.clear();
  writtenClosed.clear();
  for (auto& [fd, file] : openFiles) file.written = false;
}

long MutatingOperations() { return mutating; }

void CutPowerAt(long n, void (*then)()) {
  recording = true;
  // Compared with the running total, which is not reset here: after 5 operations, n = 8 cuts at
  // the third from now.
  cutAt = n;
  afterCut = then;
}

}  // namespace faults

}  // namespace storage
