#include "disk/file_swap.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "files/fault_point.h"
#include "files/file_changes.h"
#include "files/replace_file.h"
#include "files/whole_file.h"
#include "terminal/fatal.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "lamelio file swap\n";
constexpr std::string_view kPrepared = "prepared\n";
constexpr std::string_view kCommitted = "committed\n";
constexpr std::string_view kTrailer = "end\n";

// A component of a name that stays where it is: no "..", no root, no
// separator of either kind, no control byte, and short enough for the
// system to name a file by it.
bool IsPlainComponent(const std::string& part) {
  if (part.empty() || part == "." || part == ".." || part.size() > NAME_MAX) return false;
  for (unsigned char c : part)
    if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
  return true;
}

// The work names of the system: hidden, or ending in .$$$, .$$1 or .$$2.
bool IsWorkName(const std::string& name) {
  if (name.front() == '.') return true;
  if (name.size() < 5) return false;
  const std::string end = name.substr(name.size() - 4);
  return end == ".$$$" || end == ".$$1" || end == ".$$2";
}

// A name relative to the working folder, made of plain components, whose
// folder (when it has one) really lies inside the working folder.
bool IsInsideWorkingFolder(const fs::path& name) {
  if (name.empty() || !name.is_relative() || name.native().size() >= PATH_MAX) return false;
  for (const fs::path& part : name)
    if (!IsPlainComponent(part.string())) return false;
  if (name.parent_path().empty()) return true;
  std::error_code ec;
  const fs::path here = fs::canonical(fs::current_path(), ec), folder = fs::canonical(name.parent_path(), ec);
  if (ec) return false;
  const fs::path inside = folder.lexically_relative(here);
  return !inside.empty() && *inside.begin() != "..";
}

// What a journal may ask for: a work file of the working folder renamed
// over another file beside it.
bool TrustedSwap(const FileSwap& s) {
  return IsInsideWorkingFolder(s.temporary) && IsInsideWorkingFolder(s.target) &&
         s.temporary.parent_path() == s.target.parent_path() && s.temporary != s.target &&
         IsWorkName(s.temporary.filename().string());
}

// What the files a journal names must be for its swap to be carried out: a
// temporary that is a plain file (a link put in place would lead every later
// write elsewhere) or gone (renamed already), over a target that is no folder.
bool FilesFitTheSwap(const FileSwap& s) {
  std::error_code ec;
  const fs::file_status temporary = fs::symlink_status(s.temporary, ec);
  const fs::file_status target = fs::symlink_status(s.target, ec);
  return (fs::is_regular_file(temporary) || !fs::exists(temporary)) && !fs::is_directory(target);
}

bool SyncFolders(const std::vector<FileSwap>& swaps) {
  std::set<fs::path> folders = {"."};
  for (const FileSwap& s : swaps) folders.insert(FolderOf(s.target));
  for (const fs::path& f : folders)
    if (!SyncFolder(f)) return false;
  return true;
}

// The name of a file of the working folder as the journal keeps it:
// relative to the folder; nothing for a name outside it.
std::optional<fs::path> JournalName(const fs::path& path) {
  if (path.is_relative()) return path;
  std::error_code ec;
  const fs::path relative = path.lexically_relative(fs::canonical(fs::current_path(), ec));
  if (ec || relative.empty()) return std::nullopt;
  return relative;
}

bool WriteJournal(std::string_view state, const std::vector<FileSwap>& swaps) {
  std::string text(kHeader);
  text += state;
  for (const FileSwap& s : swaps) {
    std::optional<fs::path> temporary = JournalName(s.temporary), target = JournalName(s.target);
    if (!temporary || !target || !TrustedSwap({*temporary, *target})) {
      errno = EINVAL;
      return false;
    }
    text += temporary->string();
    text += '\0';
    text += target->string();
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
    FaultPoint("file swap: before a rename");
    if (rename(s.temporary.c_str(), s.target.c_str()) == 0) continue;
    // Renamed already by the run that was cut off.
    if (errno == ENOENT && access(s.temporary.c_str(), F_OK) != 0) continue;
    NoteFilesMayHaveChanged();  // some may be renamed already
    return false;
  }
  NoteFilesMayHaveChanged();  // what was kept of the files swapped is read again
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

PendingSwap CompletePendingFileSwap() {
  SweepTemporaries(".", kFileSwapJournal);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(kFileSwapJournal, ec))) return PendingSwap::kNone;
  // The journal is replaced whole: one that cannot be read (a folder under
  // its name among them), or that names anything but the program's own
  // files, was not written by the program.
  const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(kFileSwapJournal);
  Journal journal = bytes ? ReadJournal(std::string(bytes->begin(), bytes->end())) : Journal{};
  auto trusted = [](const FileSwap& s) { return TrustedSwap(s) && FilesFitTheSwap(s); };
  if (!journal.sound || !std::all_of(journal.swaps.begin(), journal.swaps.end(), trusted))
    return PendingSwap::kUntrusted;
  if (!journal.committed) {
    AbandonFileSwap(journal.swaps);
    return PendingSwap::kDone;
  }
  return FinishSwaps(journal.swaps) ? PendingSwap::kDone : PendingSwap::kFailed;
}

void CompletePendingFileSwapOrReport() {
  switch (CompletePendingFileSwap()) {
    case PendingSwap::kFailed: RuntimeError(DosErrorFromErrno(errno));
    case PendingSwap::kUntrusted:
      ShowMessage(kUntrustedJournalText, message_mode::kWaitKey);
      return;
    default: return;
  }
}

bool PrepareFileSwap(const std::vector<FileSwap>& swaps) {
  switch (CompletePendingFileSwap()) {
    case PendingSwap::kFailed: return false;
    case PendingSwap::kUntrusted: errno = EEXIST; return false;
    default: break;
  }
  // A write-protected file keeps its contents, as in a write-protected folder.
  for (const FileSwap& s : swaps) {
    if (IsWriteProtected(s.target)) {
      errno = EACCES;
      return false;
    }
  }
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
