#include "disk/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "config/settings_record.h"
#include "disk/file_swap.h"
#include "files/dos_path.h"
#include "files/replace_file.h"
#include "formats/convert.h"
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

bool IsFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

ShortString WriteFailureText(int err) {
  return IsFull(err) ? "Malo miesta na cielovom disku."_cp : "Nemozny pristup na disk."_cp;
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

void Archive() {
  auto drive = AskDrive("Archiv na disk A B C D"_cp);
  if (!drive) return;
  const ShortString x = ShortString::Repeat(1, *drive);
  if (!Confirmed("Archiv na disk "_cp + x + "  [A/..]"_cp)) return;

  // Only what is packed now may reach the drive: without one of the two
  // files the packer would leave the archive of an earlier day in place.
  const ShortString orders = Settings.ZALU_FOR + ".dbf"_cp;
  for (const ShortString& name : {"zaluzie.dat"_cp, orders}) {
    if (!FileExists(name, 0)) {
      Say("Subor "_cp + name + " nejestvuje, archiv sa nevytvoril."_cp);
      return;
    }
  }
  RemoveIfThere("archiv.exe"_cp);
  const auto zipBefore = VersionOf("archiv.zip"_cp);
  RunShellCommand("pkzip archiv zaluzie.dat "_cp + orders + ">nul"_cp);
  // A packer that failed left the archiv.zip of an earlier day (or none):
  // no archive is made, and the working folder is what failed.
  const auto zipAfter = VersionOf("archiv.zip"_cp);
  if (zipAfter && zipAfter != zipBefore) RunShellCommand("zip2exe archiv >nul"_cp);
  if (!FileExists("archiv.exe"_cp, 0)) {
    Say(kDiskMessage);
    return;
  }
  RunShellCommand("md "_cp + x + ":\\archiv"_cp);
  if (LastOsError != 0) {
    Say(kDiskMessage);
    return;
  }
  bool copied = CopyFileWithProgress("archiv.exe"_cp, "archiv.exe"_cp, x + ":\\archiv"_cp);
  RunShellCommand("del archiv.exe"_cp);
  // A copy that failed leaves its message for the user to read.
  if (copied) ClearMessage();
}

void Restore() {
  auto drive = AskDrive("Obnovit archiv z disku A B C D"_cp);
  if (!drive) return;
  const ShortString x = ShortString::Repeat(1, *drive);
  if (!Confirmed("Archiv na disk "_cp + x + "  [A/..]. Obnovit ??? "_cp)) return;

  // An archiv.exe left by an earlier run must not be unpacked when the copy fails.
  RemoveIfThere("archiv.exe"_cp);
  bool copied = CopyFileWithProgress(x + ":\\archiv\\archiv.exe"_cp, "archiv.exe"_cp, ShortString());
  const ShortString orders = Settings.ZALU_FOR + ".dbf"_cp;
  const auto blindsBefore = VersionOf("zaluzie.dat"_cp), ordersBefore = VersionOf(orders);
  // The archive gives exactly the two files, both sound, or nothing.
  RunShellCommand("archiv.exe -o zaluzie.dat "_cp + orders + " >nul"_cp);
  // An unpacking cut off between its files is completed before anything reads them.
  CompletePendingFileSwapOrReport();
  if (copied && (VersionOf("zaluzie.dat"_cp) == blindsBefore || VersionOf(orders) == ordersBefore)) {
    Say("Archiv sa neda rozbalit, subory ostali bez zmeny."_cp);
    copied = false;
  }
  // The record orders of the old table would not fit the restored one, nor
  // would the filter's undo copy.
  if (copied) {
    RemoveIfThere(Settings.ZALU_FOR + ".ind"_cp);
    RemoveIfThere(Settings.ZALU_FOR + "1.ind"_cp);
    RemoveIfThere("filter.ind"_cp);
  }
  RunShellCommand("del archiv.exe"_cp);
  if (copied) ClearMessage();
}

}  // namespace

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

bool CopyFileWithProgress(const ShortString& source, const ShortString& targetName,
                          const ShortString& targetDirectory) {
  auto sourcePath = ResolveDosName(source);
  int in = sourcePath ? open(sourcePath->c_str(), O_RDONLY | O_CLOEXEC) : -1;
  struct stat st {};
  if (in >= 0 && (fstat(in, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(in);
    in = -1;
  }
  if (in < 0) {
    Say("Archiv nejestvuje na disku."_cp);
    return false;
  }
  const ShortString folder = targetDirectory.empty() ? ShortString() : targetDirectory + "\\"_cp;
  auto target = ResolveDosName(folder + targetName);
  std::optional<ReplaceFile> temporary;
  if (target) temporary.emplace(*target);
  if (!temporary || !temporary->Create()) {
    Say("Nemozny pristup na disk."_cp);
    close(in);
    return false;
  }
  // Nothing of a copy that does not complete replaces the target.
  auto abandon = [&](const ShortString& message) {
    close(in);
    temporary->Abandon();
    Say(message);
    return false;
  };

  const std::int64_t size = std::min<std::int64_t>(st.st_size, INT32_MAX);
  std::int64_t remaining = size;
  std::int64_t chunk =
      std::min<std::int64_t>({static_cast<std::int64_t>(std::min(LargestFreeBlock(), kLargestChunk)), size});
  if (size > 0) chunk = std::max<std::int64_t>(chunk, 1);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(chunk));
  std::uint8_t key = 0;
  auto progress = [&](std::int64_t done) {
    ShowCopyProgress(static_cast<std::int32_t>(done), static_cast<std::int32_t>(size));
  };
  auto readKeyIfWaiting = [&] {
    if (KeyWaiting()) key = ReadKeyCode();
  };

  if (size > 0) progress(size - remaining + HalfOf(chunk));
  while (remaining > 0) {
    std::size_t got = 0;
    if (!ReadFully(in, buffer.data(), static_cast<std::size_t>(chunk), got) || got < static_cast<std::size_t>(chunk))
      return abandon("Nemozny pristup na disk."_cp);
    readKeyIfWaiting();
    progress(size - remaining + HalfOf(chunk));
    if (!temporary->Write(buffer.data(), got)) return abandon(WriteFailureText(errno));
    readKeyIfWaiting();
    progress(size - remaining + chunk);
    remaining -= chunk;
    if (remaining < chunk) chunk = remaining;
    if (key == kKeyEsc) break;
  }
  close(in);
  progress(size);
  if (key == kKeyEsc) {
    temporary->Abandon();
    Say("Archivacia prerusena uzivatelom."_cp);
    return false;
  }
  // A full disk may show only when the data reach it.
  if (!temporary->Commit()) {
    const int err = errno;
    temporary->Abandon();
    Say(WriteFailureText(err));
    return false;
  }
  return true;
}

void ArchiveOrRestore(std::int16_t mode) {
  if (mode == 1) Archive();
  else if (mode == 2) Restore();
}
