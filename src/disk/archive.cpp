#include "disk/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "config/settings_record.h"
#include "disk/file_swap.h"
#include "files/dos_path.h"
#include "files/fault_point.h"
#include "files/program_log.h"
#include "files/replace_file.h"
#include "files/storage.h"
#include "formats/convert.h"
#include "formats/dbf_layout.h"
#include "formats/little_endian.h"
#include "process/memory.h"
#include "process/shell_command.h"
#include "terminal/console.h"
#include "terminal/fatal.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLargestChunk = 65535;
const ShortString kDiskMessage = "Disk chraneny proti zapisu, alebo vadny disk."_cp;

void Say(const ShortString& text) { ShowMessage(text, message_mode::kStand); }
void ClearMessage() { ShowMessage(ShortString(), message_mode::kClear); }

std::uint8_t UpCase(std::uint8_t key) { return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - 32) : key; }

// One key in upper case. An extended key is read whole and counts as none
// of the letters (its scan code would otherwise read as one: F9 as "C").
std::uint8_t ReadAnswer() {
  std::uint8_t key = ReadKeyCode();
  if (key == 0) {
    ReadKeyCode();
    return 0;
  }
  return UpCase(key);
}

// Asks until the answer is a drive letter A to D (either case); nothing on Esc.
std::optional<std::uint8_t> AskDrive(const ShortString& question) {
  for (;;) {
    ShowMessage(question, message_mode::kStand);
    std::uint8_t key = ReadAnswer();
    if (key == kKeyEsc) {
      ClearMessage();
      return std::nullopt;
    }
    if (key >= 'A' && key <= 'D') return key;
  }
}

bool Confirmed(const ShortString& question) {
  ShowMessage(question, message_mode::kStand);
  std::uint8_t key = ReadAnswer();
  ClearMessage();
  return key == 'A';
}

// chunk / 2, a half going to the even neighbour.
std::int64_t HalfOf(std::int64_t chunk) {
  std::int64_t half = chunk / 2;
  return (chunk % 2 != 0 && half % 2 != 0) ? half + 1 : half;
}

// Reads until count bytes or the end; false on a read error.
bool ReadFully(int fd, std::uint8_t* data, std::size_t count, std::size_t& got) {
  got = 0;
  while (got < count) {
    ssize_t n = read(fd, data + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

using CopyKind = CopyOutcome::Kind;
using Cause = CopyOutcome::Cause;

CopyOutcome CopyFailed(Cause cause, const ShortString& file) { return {CopyKind::kFailed, cause, file}; }

bool IsFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

Cause WriteFailureCause(int err) { return IsFull(err) ? Cause::kDriveFull : Cause::kNoAccess; }

// The copy on the message line: the bar as it goes, and Esc read between
// its half blocks, the last key read counting. A copy that ran to its end
// read no Esc last, so one screen serves the next copy too.
class CopyScreen final : public CopyWatcher {
 public:
  void Progress(std::int64_t done, std::int64_t total) override {
    ShowCopyProgress(static_cast<std::int32_t>(done), static_cast<std::int32_t>(total));
  }
  bool StopWanted() override {
    if (KeyWaiting()) key_ = ReadKeyCode();
    return key_ == kKeyEsc;
  }

 private:
  std::uint8_t key_ = 0;
};

void SayCopyMessage(const CopyOutcome& copy) {
  const ShortString message = CopyMessage(copy);
  if (!message.empty()) Say(message);
}

// What tells one version of a file from another: a new archiv.zip is
// written beside the old one and renamed over it.
std::optional<std::tuple<ino_t, std::int64_t, std::int64_t, off_t>> VersionOf(const ShortString& name) {
  auto path = ResolveDosName(name);
  struct stat st {};
  if (!path || stat(path->c_str(), &st) != 0) return std::nullopt;
  return std::tuple{st.st_ino, std::int64_t{st.st_mtim.tv_sec}, std::int64_t{st.st_mtim.tv_nsec}, st.st_size};
}

void RemoveIfThere(const ShortString& name) {
  if (FileExists(name, 0)) RunShellCommand("del "_cp + name);
}

// The orders an orders table's header counts; 0 when it cannot be read.
std::uint32_t OrderCount(const ShortString& table) {
  auto path = ResolveDosName(table);
  std::uint8_t head[dbf::header_at::kRecordCount + 2] = {};
  FILE* file = path ? std::fopen(path->c_str(), "rb") : nullptr;
  if (!file) return 0;
  const bool read = std::fread(head, sizeof head, 1, file) == 1;
  std::fclose(file);
  return read ? DecodeUint16(head + dbf::header_at::kRecordCount) : 0;
}

ShortString Count(std::uint32_t n) { return LongToText(static_cast<std::int32_t>(n), 0); }

// Whether the file on the drive holds what was written to it: read back past
// the cache (what a stick really returns), byte for byte against the source.
bool ReadsBackAs(const fs::path& copy, const fs::path& source) {
  int back = open(copy.c_str(), O_RDONLY | O_CLOEXEC), in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  bool same = back >= 0 && in >= 0;
  if (same) posix_fadvise(back, 0, 0, POSIX_FADV_DONTNEED);
  std::vector<std::uint8_t> a(kLargestChunk + 1), b(kLargestChunk + 1);
  while (same) {
    std::size_t gotA = 0, gotB = 0;
    same = ReadFully(back, a.data(), a.size(), gotA) && ReadFully(in, b.data(), b.size(), gotB) && gotA == gotB &&
           std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(gotA), b.begin());
    if (gotA < a.size()) break;
  }
  if (back >= 0) close(back);
  if (in >= 0) close(in);
  return same;
}

// Puts the working archiv.exe into the drive's folder under `name`: copied
// as archiv.$$$, read back from the drive, and only when it reads back whole
// renamed to `name`, so that a stick that fails leaves the file of that name
// as it was.
CopyOutcome PlaceOnDrive(const ShortString& folder, const ShortString& name, CopyWatcher& watcher) {
  const ShortString temporary = folder + "\\archiv.$$$"_cp, placed = folder + "\\"_cp + name;
  const CopyOutcome copied = CopyFileTo("archiv.exe"_cp, "archiv.$$$"_cp, folder, watcher);
  if (copied.kind != CopyKind::kDone) return copied;
  FaultPoint("archive copied to the drive");
  const auto copy = ResolveDosName(temporary), target = ResolveDosName(placed),
             source = ResolveDosName("archiv.exe"_cp);
  const bool whole = copy && target && source && ReadsBackAs(*copy, *source);
  if (whole && storage::Rename(*copy, *target) && SyncFolder(FolderOf(*target))) return {};
  RemoveIfThere(temporary);
  return CopyFailed(whole ? Cause::kNoAccess : Cause::kDamaged, placed);
}

// The dated copies archiv-YYYY-MM-DD.zip beside archiv.exe: the last days'.
constexpr std::size_t kDatedCopiesKept = 10;

ShortString DatedCopyName() {
  const SystemDate today = SystemToday();
  char name[32];
  std::snprintf(name, sizeof name, "archiv-%04d-%02d-%02d.zip", today.year, today.month, today.day);
  return ShortString::FromBytes(name);
}

bool IsDatedCopyName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const char* pattern = "archiv-dddd-dd-dd.zip";
  if (name.size() != std::strlen(pattern)) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != pattern[i]) return false;
  return true;
}

// Removes the oldest dated copies beyond the last ten days; the one just
// written stays whatever the dates say.
void RemoveOldDatedCopies(const ShortString& folder, const ShortString& kept) {
  auto path = ResolveDosName(folder);
  if (!path) return;
  std::vector<std::string> dated;
  std::error_code ec;
  for (fs::directory_iterator it(*path, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (IsDatedCopyName(name) && name != kept.view()) dated.push_back(name);
  }
  std::sort(dated.begin(), dated.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
  });
  while (dated.size() + 1 > kDatedCopiesKept) {
    RemoveIfThere(folder + "\\"_cp + ShortString::FromBytes(dated.front()));
    dated.erase(dated.begin());
  }
}

using Kind = DiskOutcome::Kind;

DiskOutcome Refused(const ShortString& file, const ShortString& message) { return {Kind::kRefused, file, message, {}}; }
DiskOutcome Failed(const ShortString& file, const ShortString& message) { return {Kind::kFailed, file, message, {}}; }
// A copy that did not complete: the files stay as they were.
DiskOutcome NotCopied(const ShortString& file, const CopyOutcome& copy, const ShortString& message = {}) {
  return {copy.kind == CopyKind::kStopped ? Kind::kStopped : Kind::kFailed, file, message, copy};
}

void Show(const DiskOutcome& outcome) {
  SayCopyMessage(outcome.copy);
  if (!outcome.message.empty()) Say(outcome.message);
}

void Archive() {
  auto drive = AskDrive("Archiv na disk A B C D"_cp);
  if (!drive) return;
  const ShortString x = ShortString::Repeat(1, *drive);
  if (!Confirmed("Archiv na disk "_cp + x + "  [A/..]"_cp)) return;
  CopyScreen screen;
  Show(ArchiveToDrive(*drive, screen));
}

void Restore() {
  auto drive = AskDrive("Obnovit archiv z disku A B C D"_cp);
  if (!drive) return;
  const ShortString x = ShortString::Repeat(1, *drive);
  if (!Confirmed("Archiv na disk "_cp + x + "  [A/..]. Obnovit ??? "_cp)) return;
  CopyScreen screen;
  Show(RestoreFromDrive(*drive, screen));
}

}  // namespace

DiskOutcome ArchiveToDrive(std::uint8_t drive, CopyWatcher& watcher) {
  const ShortString x = ShortString::Repeat(1, drive);
  // Only what is packed now may reach the drive: without one of the two
  // files the packer would leave the archive of an earlier day in place.
  const ShortString orders = Settings.ZALU_FOR + ".dbf"_cp;
  for (const ShortString& name : {"zaluzie.dat"_cp, orders})
    if (!FileExists(name, 0)) return Refused(name, "Subor "_cp + name + " nejestvuje, archiv sa nevytvoril."_cp);
  RemoveIfThere("archiv.exe"_cp);
  const auto zipBefore = VersionOf("archiv.zip"_cp);
  RunShellCommand("pkzip archiv zaluzie.dat "_cp + orders + ">nul"_cp);
  // A packer that failed left the archiv.zip of an earlier day (or none):
  // no archive is made, and the working folder is what failed.
  const auto zipAfter = VersionOf("archiv.zip"_cp);
  if (zipAfter && zipAfter != zipBefore) RunShellCommand("zip2exe archiv >nul"_cp);
  if (!FileExists("archiv.exe"_cp, 0)) return Failed("archiv.exe"_cp, kDiskMessage);
  const ShortString folder = x + ":\\archiv"_cp;
  RunShellCommand("md "_cp + folder);
  if (LastOsError != 0) return Failed(folder, kDiskMessage);
  const CopyOutcome placed = PlaceOnDrive(folder, "archiv.exe"_cp, watcher);
  CopyOutcome dated;
  if (placed.kind == CopyKind::kDone) {
    const ShortString datedName = DatedCopyName();
    dated = PlaceOnDrive(folder, datedName, watcher);
    if (dated.kind == CopyKind::kDone) RemoveOldDatedCopies(folder, datedName);
  }
  RunShellCommand("del archiv.exe"_cp);
  if (placed.cause == Cause::kDamaged)
    return NotCopied(folder + "\\archiv.exe"_cp, placed,
                     "Kopia na disku "_cp + x + ": je vadna, predosly archiv ostal bez zmeny."_cp);
  if (placed.kind != CopyKind::kDone) return NotCopied(folder + "\\archiv.exe"_cp, placed);
  const ShortString done = "Archiv na disku "_cp + x + ": hotovy, zakaziek: "_cp + Count(OrderCount(orders));
  const bool datedKept = dated.kind == CopyKind::kDone;
  return {Kind::kDone, {}, done + (datedKept ? "."_cp : ", datovana kopia sa neulozila."_cp), dated};
}

DiskOutcome ArchiveToDrive(std::uint8_t drive) {
  CopyWatcher unseen;
  return ArchiveToDrive(drive, unseen);
}

namespace {

// What the interpreter wrote to its log since `from` bytes: why it refused.
std::string ShellLogSince(std::uintmax_t from) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(kShellLogFile, ec);
  if (ec || size <= from) return {};
  FILE* log = std::fopen(kShellLogFile, "rb");
  if (!log) return {};
  std::string text(static_cast<std::size_t>(std::min<std::uintmax_t>(size - from, 4096)), '\0');
  const bool read = std::fseek(log, static_cast<long>(from), SEEK_SET) == 0 &&
                    std::fread(text.data(), 1, text.size(), log) == text.size();
  std::fclose(log);
  return read ? text : std::string();
}

}  // namespace

DiskOutcome RestoreFromDrive(std::uint8_t drive, CopyWatcher& watcher) {
  const ShortString x = ShortString::Repeat(1, drive);
  // An archiv.exe left by an earlier run must not be unpacked when the copy fails.
  RemoveIfThere("archiv.exe"_cp);
  const ShortString source = x + ":\\archiv\\archiv.exe"_cp;
  const CopyOutcome copy = CopyFileTo(source, "archiv.exe"_cp, ShortString(), watcher);
  const bool copied = copy.kind == CopyKind::kDone;
  const ShortString orders = Settings.ZALU_FOR + ".dbf"_cp;
  const auto blindsBefore = VersionOf("zaluzie.dat"_cp), ordersBefore = VersionOf(orders);
  std::error_code ec;
  std::uintmax_t logBefore = fs::file_size(kShellLogFile, ec);
  if (ec) logBefore = 0;
  // The archive gives exactly the two files, both sound, or nothing.
  RunShellCommand("archiv.exe -o zaluzie.dat "_cp + orders + " >nul"_cp);
  // An unpacking cut off between its files is completed before anything reads them.
  CompletePendingFileSwapOrReport();
  const bool unpacked =
      copied && VersionOf("zaluzie.dat"_cp) != blindsBefore && VersionOf(orders) != ordersBefore;
  if (copied && !unpacked) {
    const std::string why = ShellLogSince(logBefore);
    AppendToProgramLog("Obnova archivu z disku " + x.str() + ": subory ostali bez zmeny",
                       why.empty() ? "the unpacking changed neither file" : why);
  }
  // The record orders of the old table would not fit the restored one, nor
  // would the filter's undo copy.
  if (unpacked) {
    RemoveIfThere(Settings.ZALU_FOR + ".ind"_cp);
    RemoveIfThere(Settings.ZALU_FOR + "1.ind"_cp);
    RemoveIfThere("filter.ind"_cp);
  }
  RunShellCommand("del archiv.exe"_cp);
  if (!copied) return NotCopied(source, copy);
  if (!unpacked) return Failed("archiv.exe"_cp, "Archiv sa neda rozbalit, subory ostali bez zmeny."_cp);
  const ShortString done = "Archiv z disku "_cp + x + ": obnoveny, zakaziek: "_cp + Count(OrderCount(orders)) + "."_cp;
  return {Kind::kDone, {}, done, {}};
}

DiskOutcome RestoreFromDrive(std::uint8_t drive) {
  CopyWatcher unseen;
  return RestoreFromDrive(drive, unseen);
}

ShortString CopyProgressText(std::int32_t done, std::int32_t total) {
  // Nothing to copy is all of it copied.
  double p = total <= 0 ? 100.0 : std::nearbyint(static_cast<double>(done) * 100.0 / total);
  p = std::clamp(p, 0.0, 100.0);
  auto part = [](double share) { return static_cast<std::size_t>(std::min(40.0, std::nearbyint(share / 2.5))); };
  return "Copy ARCHIV.EXE "_cp + ShortString::Repeat(part(p), 188) + ShortString::Repeat(part(100.0 - p), 219) +
         " "_cp + LongToText(static_cast<std::int32_t>(p), 3) + " %"_cp;
}

void ShowCopyProgress(std::int32_t done, std::int32_t total) {
  ShowMessage(CopyProgressText(done, total), message_mode::kStand);
}

ShortString CopyMessage(const CopyOutcome& copy) {
  if (copy.kind == CopyKind::kStopped) return "Archivacia prerusena uzivatelom."_cp;
  if (copy.kind == CopyKind::kDone) return {};
  switch (copy.cause) {
    case Cause::kSourceMissing: return "Archiv nejestvuje na disku."_cp;
    case Cause::kDriveFull: return "Malo miesta na cielovom disku."_cp;
    case Cause::kDamaged: return {};
    default: return "Nemozny pristup na disk."_cp;
  }
}

namespace {

// The source opened to read, with its size (at most what the progress
// counts); -1 when it is no regular file.
int OpenSource(const ShortString& source, std::int64_t& size) {
  auto path = ResolveDosName(source);
  int in = path ? open(path->c_str(), O_RDONLY | O_CLOEXEC) : -1;
  struct stat st {};
  if (in >= 0 && (fstat(in, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(in);
    return -1;
  }
  size = std::min<std::int64_t>(st.st_size, INT32_MAX);
  return in;
}

// Blocks as large as the free memory allows, at most 65535 bytes.
std::int64_t FirstChunk(std::int64_t size) {
  const std::int64_t chunk =
      std::min<std::int64_t>(static_cast<std::int64_t>(std::min(LargestFreeBlock(), kLargestChunk)), size);
  return size > 0 ? std::max<std::int64_t>(chunk, 1) : chunk;
}

// Copies size bytes of `in` to `out` block by block, the watcher told after
// each half block and asked whether to stop at each block's end.
CopyOutcome CopyBlocks(int in, std::int64_t size, ReplaceFile& out, CopyWatcher& watcher, const ShortString& source,
                       const ShortString& target) {
  std::int64_t remaining = size, chunk = FirstChunk(size);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(chunk));
  bool stop = false;
  if (size > 0) watcher.Progress(HalfOf(chunk), size);
  while (remaining > 0) {
    const std::int64_t done = size - remaining;
    std::size_t got = 0;
    if (!ReadFully(in, buffer.data(), static_cast<std::size_t>(chunk), got) || got < static_cast<std::size_t>(chunk))
      return CopyFailed(Cause::kNoAccess, source);
    stop = watcher.StopWanted();
    watcher.Progress(done + HalfOf(chunk), size);
    if (!out.Write(buffer.data(), got)) return CopyFailed(WriteFailureCause(errno), target);
    stop = watcher.StopWanted();
    watcher.Progress(done + chunk, size);
    remaining -= chunk;
    if (remaining < chunk) chunk = remaining;
    if (stop) break;
  }
  watcher.Progress(size, size);
  return {stop ? CopyKind::kStopped : CopyKind::kDone, Cause::kNone, {}};
}

}  // namespace

CopyOutcome CopyFileTo(const ShortString& source, const ShortString& targetName, const ShortString& targetDirectory,
                       CopyWatcher& watcher) {
  std::int64_t size = 0;
  const int in = OpenSource(source, size);
  if (in < 0) return CopyFailed(Cause::kSourceMissing, source);
  const ShortString target = (targetDirectory.empty() ? ShortString() : targetDirectory + "\\"_cp) + targetName;
  auto path = ResolveDosName(target);
  // Nothing of a copy that does not complete replaces the target: the
  // temporary is abandoned unless committed.
  std::optional<ReplaceFile> temporary;
  if (path) temporary.emplace(*path);
  if (!temporary || !temporary->Create()) {
    close(in);
    return CopyFailed(Cause::kNoAccess, target);
  }
  const CopyOutcome copied = CopyBlocks(in, size, *temporary, watcher, source, target);
  close(in);
  if (copied.kind != CopyKind::kDone) return copied;
  // A full disk may show only when the data reach it.
  if (!temporary->Commit()) return CopyFailed(WriteFailureCause(errno), target);
  return copied;
}

bool CopyFileWithProgress(const ShortString& source, const ShortString& targetName,
                          const ShortString& targetDirectory) {
  CopyScreen screen;
  const CopyOutcome copy = CopyFileTo(source, targetName, targetDirectory, screen);
  SayCopyMessage(copy);
  return copy.kind == CopyKind::kDone;
}

void ArchiveOrRestore(std::int16_t mode) {
  if (mode == 1) Archive();
  else if (mode == 2) Restore();
}
