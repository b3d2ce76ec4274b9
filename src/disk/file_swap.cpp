#include "disk/file_swap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include "platform/fatal.h"
#include "platform/fault_point.h"

namespace fs = std::filesystem;


namespace {

// The journal is written here first and renamed into place, so that it is
// always either the old or the new one, whole.
constexpr const char* kJournalDraft = "vymena.$$1";
constexpr std::string_view kHeader = "lamelio file swap\n";
constexpr std::string_view kPrepared = "prepared\n";
constexpr std::string_view kCommitted = "committed\n";
constexpr std::string_view kTrailer = "end\n";

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Puts what was written to the file (or a folder's entries) on disk.
bool SyncPath(const fs::path& path, bool folder) {
  int fd = open(path.empty() ? "." : path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = fsync(fd);
  int err = errno;
  close(fd);
  errno = err;
  // Some file systems cannot sync a folder; their renames are then as safe as they get.
  return rc == 0 || (folder && (err == EINVAL || err == EROFS));
}

bool SyncFolders(const std::vector<FileSwap>& swaps) {
  std::set<fs::path> folders = {"."};
  for (const FileSwap& s : swaps) folders.insert(s.target.parent_path().empty() ? "." : s.target.parent_path());
  for (const fs::path& f : folders)
    if (!SyncPath(f, true)) return false;
  return true;
}

bool WriteJournal(std::string_view state, const std::vector<FileSwap>& swaps) {
  std::string text(kHeader);
  text += state;
  for (const FileSwap& s : swaps) {
    text += s.temporary.string();
    text += '\0';
    text += s.target.string();
    text += '\0';
  }
  text += kTrailer;
  int fd = open(kJournalDraft, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(kJournalDraft, kFileSwapJournal) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(kJournalDraft);
    errno = err;
    return false;
  }
  return SyncPath(".", true);
}

void RemoveJournal() {
  unlink(kFileSwapJournal);
  SyncPath(".", true);
}

// Renames every temporary that is still there over its target.
bool FinishSwaps(const std::vector<FileSwap>& swaps) {
  for (const FileSwap& s : swaps) {
    FaultPoint("file swap: before a rename");
    if (rename(s.temporary.c_str(), s.target.c_str()) == 0) continue;
    // Renamed already by the run that was cut off.
    if (errno == ENOENT && access(s.temporary.c_str(), F_OK) != 0) continue;
    return false;
  }
  FaultPoint("file swap: renamed, journal still there");
  if (!SyncFolders(swaps)) return false;
  RemoveJournal();
  return true;
}

void RemoveTemporaries(const std::vector<FileSwap>& swaps) {
  for (const FileSwap& s : swaps) unlink(s.temporary.c_str());
}

struct Journal {
  bool sound = false;
  bool committed = false;
  std::vector<FileSwap> swaps;
};

Journal ReadJournal(const std::string& text) {
  Journal j;
  std::string_view rest = text;
  if (rest.substr(0, kHeader.size()) != kHeader) return j;
  rest.remove_prefix(kHeader.size());
  if (rest.substr(0, kCommitted.size()) == kCommitted) {
    j.committed = true;
    rest.remove_prefix(kCommitted.size());
  } else if (rest.substr(0, kPrepared.size()) == kPrepared) {
    rest.remove_prefix(kPrepared.size());
  } else {
    return j;
  }
  while (rest != kTrailer) {
    std::size_t a = rest.find('\0');
    if (a == std::string_view::npos) return j;
    std::size_t b = rest.find('\0', a + 1);
    if (b == std::string_view::npos) return j;
    j.swaps.push_back({fs::path(std::string(rest.substr(0, a))), fs::path(std::string(rest.substr(a + 1, b - a - 1)))});
    rest.remove_prefix(b + 1);
  }
  j.sound = true;
  return j;
}

}  // namespace

bool CompletePendingFileSwap() {
  unlink(kJournalDraft);
  std::ifstream in(kFileSwapJournal, std::ios::binary);
  if (!in) return true;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  Journal journal = ReadJournal(text);
  if (journal.sound && journal.committed) return FinishSwaps(journal.swaps);
  // A journal that is not whole was never committed: nothing was renamed.
  RemoveTemporaries(journal.swaps);
  RemoveJournal();
  return true;
}

bool PrepareFileSwap(const std::vector<FileSwap>& swaps) {
  if (!CompletePendingFileSwap()) return false;
  return WriteJournal(kPrepared, swaps);
}

bool CommitFileSwap(const std::vector<FileSwap>& swaps) {
  bool ok = true;
  for (const FileSwap& s : swaps) ok = ok && SyncPath(s.temporary, false);
  ok = ok && WriteJournal(kCommitted, swaps);
  if (!ok) {
    int err = errno;
    AbandonFileSwap(swaps);
    errno = err;
    return false;
  }
  if (!FinishSwaps(swaps)) RuntimeError(DosErrorFromErrno(errno));
  return true;
}

void AbandonFileSwap(const std::vector<FileSwap>& swaps) {
  RemoveTemporaries(swaps);
  RemoveJournal();
}
