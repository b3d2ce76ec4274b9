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
#include "platform/replace_file.h"

namespace fs = std::filesystem;

void (*DiskWorkStep)() = nullptr;

namespace {

constexpr std::string_view kHeader = "lamelio file swap\n";
constexpr std::string_view kPrepared = "prepared\n";
constexpr std::string_view kCommitted = "committed\n";
constexpr std::string_view kTrailer = "end\n";

bool SyncFolders(const std::vector<FileSwap>& swaps) {
  std::set<fs::path> folders = {"."};
  for (const FileSwap& s : swaps) folders.insert(FolderOf(s.target));
  for (const fs::path& f : folders)
    if (!SyncFolder(f)) return false;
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
  // Replaced whole, so that it is always either the old or the new one.
  ReplaceFile journal(kFileSwapJournal);
  return journal.Create() && journal.Write(text.data(), text.size()) && journal.Commit();
}

void RemoveJournal() {
  unlink(kFileSwapJournal);
  SyncFolder(".");
}

// Renames every temporary that is still there over its target.
bool FinishSwaps(const std::vector<FileSwap>& swaps) {
  for (const FileSwap& s : swaps) {
    if (DiskWorkStep) DiskWorkStep();
    if (rename(s.temporary.c_str(), s.target.c_str()) == 0) continue;
    // Renamed already by the run that was cut off.
    if (errno == ENOENT && access(s.temporary.c_str(), F_OK) != 0) continue;
    return false;
  }
  if (DiskWorkStep) DiskWorkStep();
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
  SweepTemporaries(".", kFileSwapJournal);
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
  for (const FileSwap& s : swaps) ok = ok && SyncFile(s.temporary);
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
