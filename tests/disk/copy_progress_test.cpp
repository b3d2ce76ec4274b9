// The archive copy and its progress bar, in process on drives of the device map.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "config/settings_record.h"
#include "disk/archive.h"
#include "files/device_map.h"
#include "files/storage.h"
#include "process/memory.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

std::string Bar(int full, int empty) {
  std::string bar;
  for (int i = 0; i < full; ++i) bar += "╝";
  for (int i = 0; i < empty; ++i) bar += "█";
  return bar;
}

TEST(CopyProgressText, BarAndPercentage) {
  struct Case {
    std::int32_t done, total;
    int full, empty;
    const char* percent;
  };
  const Case cases[] = {
      {16384, 65536, 10, 30, " 25 %"},  // the example
      {0, 65536, 0, 40, "  0 %"},      {65536, 65536, 40, 0, "100 %"},
      {0, 0, 40, 0, "100 %"},    // nothing to copy is all of it copied
      {1, 8, 5, 35, " 12 %"},    // 12.5 goes to the even 12
      {3, 8, 15, 25, " 38 %"},   // 37.5 goes to the even 38
      {1, 100, 0, 40, "  1 %"},  // 0.4 and 39.6 blocks
      {99, 100, 40, 0, " 99 %"},       {32768, 100000, 13, 27, " 33 %"},
      {70000, 65535, 40, 0, "100 %"},  // never more than the whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
    EXPECT_EQ(cp852::ToUtf8(CopyProgressText(c.done, c.total)),
              "Copy ARCHIV.EXE " + Bar(c.full, c.empty) + " " + c.percent);
  }
}

class ArchiveCopy : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    floppy = scratch.outside() / "floppy";
    fs::create_directories(floppy / "archiv");
    WriteFile(kDeviceMapFile, "A: = " + floppy.string() + "\n");
    MessageBeepOn = true;
  }
  // The progress texts shown, each once per call.
  long ProgressCalls() {
    return std::count_if(terminal().log().begin(), terminal().log().end(),
                         [](const std::string& line) { return line.find("beep") != std::string::npos; });
  }
  std::string MessageLine() const { return Row(25); }
  std::vector<std::string> ArchiveFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(floppy / "archiv")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Noise(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }

  ScratchFolder scratch;
  fs::path floppy;
};

TEST_F(ArchiveCopy, ALargeFileGoesInBlocksWithHalfSteps) {
  SetMemoryBudget(1000);  // blocks of 1000, 1000 and 500 bytes
  std::string data = Noise(2500);
  WriteFile("archiv.exe", data);
  EXPECT_TRUE(CopyFileWithProgress("archiv.exe"_cp, "archiv.exe"_cp, "A:\\archiv"_cp));
  EXPECT_EQ(ReadFile(floppy / "archiv" / "archiv.exe"), data);
  // One text before the first block, two for each block (after its read
  // and after its write), one at the end.
  EXPECT_EQ(ProgressCalls(), 1 + 2 * 3 + 1);
  EXPECT_EQ(MessageLine().find(" " + cp852::ToUtf8(CopyProgressText(1, 1)) + "   "), 0u) << MessageLine();
  EXPECT_EQ(ArchiveFolder(), std::vector<std::string>{"archiv.exe"});
}

TEST_F(ArchiveCopy, AnEmptyFileIsCopiedAtOneHundredPercent) {
  WriteFile(floppy / "archiv" / "archiv.exe", "old archive");
  WriteFile("archiv.exe", "");
  EXPECT_TRUE(CopyFileWithProgress("archiv.exe"_cp, "archiv.exe"_cp, "A:\\archiv"_cp));
  EXPECT_TRUE(fs::exists(floppy / "archiv" / "archiv.exe"));
  EXPECT_EQ(ReadFile(floppy / "archiv" / "archiv.exe"), "");
  EXPECT_NE(MessageLine().find("Copy ARCHIV.EXE " + Bar(40, 0) + " 100 %"), std::string::npos);
}

TEST_F(ArchiveCopy, EscKeepsTheOldArchiveWhole) {
  SetMemoryBudget(1000);
  WriteFile(floppy / "archiv" / "archiv.exe", "yesterday's archive");
  WriteFile("archiv.exe", Noise(5000));
  PushKeys("\"x\" Esc");  // typed during the copy; only the last key counts
  EXPECT_FALSE(CopyFileWithProgress("archiv.exe"_cp, "archiv.exe"_cp, "A:\\archiv"_cp));
  EXPECT_EQ(ReadFile(floppy / "archiv" / "archiv.exe"), "yesterday's archive");
  EXPECT_EQ(ArchiveFolder(), std::vector<std::string>{"archiv.exe"});
  EXPECT_NE(MessageLine().find("Archivacia prerusena uzivatelom."), std::string::npos);
  EXPECT_LT(ProgressCalls(), 1 + 2 * 5 + 1);  // it stopped before the end
}

TEST_F(ArchiveCopy, MissingSourceOrTargetSaySo) {
  WriteFile("archiv.exe", "data");
  struct Case {
    const char* source;
    const char* folder;
    const char* message;
  };
  const Case cases[] = {
      {"B:\\archiv\\archiv.exe", "", "Archiv nejestvuje na disku."},  // an unmapped drive
      {"A:\\archiv\\archiv.exe", "", "Archiv nejestvuje na disku."},  // no archive there
      {"archiv.exe", "B:\\archiv", "Nemozny pristup na disk."},       // an unmapped drive
      {"archiv.exe", "A:\\missing", "Nemozny pristup na disk."},      // no such folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.folder);
    EXPECT_FALSE(
        CopyFileWithProgress(ShortString::FromBytes(c.source), "archiv.exe"_cp, ShortString::FromBytes(c.folder)));
    EXPECT_NE(MessageLine().find(c.message), std::string::npos) << MessageLine();
  }
  EXPECT_EQ(ArchiveFolder(), std::vector<std::string>{});
}

// The work after the questions says what happened: the file it refused or
// failed on, and the text the screen shows; a copy that failed is handed
// back whole for the screen to tell, and nothing is drawn.
TEST_F(ArchiveCopy, TheWorkReturnsWhatHappened) {
  Settings.ZALU_FOR = "zakazky"_cp;
  WriteFile("zakazky.dbf", "orders");
  DiskOutcome archive = ArchiveToDrive('A');
  EXPECT_EQ(archive.kind, DiskOutcome::Kind::kRefused);
  EXPECT_EQ(archive.file, "zaluzie.dat"_cp);
  EXPECT_EQ(cp852::ToUtf8(archive.message), "Subor zaluzie.dat nejestvuje, archiv sa nevytvoril.");

  setenv("COMSPEC", "/bin/true", 1);  // no child is needed on the way to the copy
  DiskOutcome restore = RestoreFromDrive('A');
  unsetenv("COMSPEC");
  EXPECT_EQ(restore.kind, DiskOutcome::Kind::kFailed);
  EXPECT_EQ(restore.file, "A:\\archiv\\archiv.exe"_cp);
  EXPECT_TRUE(restore.message.empty());
  EXPECT_EQ(restore.copy.kind, CopyOutcome::Kind::kFailed);
  EXPECT_EQ(restore.copy.cause, CopyOutcome::Cause::kSourceMissing);
  EXPECT_EQ(cp852::ToUtf8(CopyMessage(restore.copy)), "Archiv nejestvuje na disku.");
  EXPECT_EQ(MessageLine().find("Archiv nejestvuje na disku."), std::string::npos) << MessageLine();
}

// A drive too small for the new archive: the old one stays as it was and no
// temporary is left on the drive.
TEST_F(ArchiveCopy, AFullDriveKeepsTheOldArchive) {
  fs::path small = scratch.outside() / "small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); the full-drive case needs root and mount rights";
  struct Unmount {
    fs::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};
  fs::create_directory(small / "archiv");
  WriteFile(kDeviceMapFile, "A: = " + small.string() + "\n");
  std::string old = Noise(20000);
  WriteFile(small / "archiv" / "archiv.exe", old);
  WriteFile("archiv.exe", Noise(60000));

  EXPECT_FALSE(CopyFileWithProgress("archiv.exe"_cp, "archiv.exe"_cp, "A:\\archiv"_cp));
  EXPECT_NE(MessageLine().find("Malo miesta na cielovom disku."), std::string::npos) << MessageLine();
  EXPECT_EQ(ReadFile(small / "archiv" / "archiv.exe"), old);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(small / "archiv")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"archiv.exe"});
}

// What the work is told and asked; it stops when asked at the n-th time.
class RecordingWatcher final : public CopyWatcher {
 public:
  explicit RecordingWatcher(int stopAt) : stopAt_(stopAt) {}
  void Progress(std::int64_t done, std::int64_t total) override { shown.push_back({done, total}); }
  bool StopWanted() override { return ++asked_ == stopAt_; }
  std::vector<std::pair<std::int64_t, std::int64_t>> shown;

 private:
  int stopAt_, asked_ = 0;
};

// The copy's work alone: no terminal, no reporter, nothing drawn, and what
// happened in the outcome; the old file on the drive stays unless the copy
// completed, and no temporary is left beside it.
TEST(CopyToTheDrive, TheWorkNeedsNoTerminalAndReturnsWhatHappened) {
  using Kind = CopyOutcome::Kind;
  using Cause = CopyOutcome::Cause;
  using storage::faults::Operation;
  const struct {
    const char* what;
    const char *source, *folder;
    int stopAt;                      // 0: never asked to stop
    std::optional<Operation> fault;  // fails with ENOSPC
    Kind kind;
    Cause cause;
    const char* file;
  } cases[] = {
      {"done", "archiv.exe", "A:\\archiv", 0, std::nullopt, Kind::kDone, Cause::kNone, ""},
      {"stopped after the first block", "archiv.exe", "A:\\archiv", 2, std::nullopt, Kind::kStopped, Cause::kNone, ""},
      {"a stop taken back within the block", "archiv.exe", "A:\\archiv", 1, std::nullopt, Kind::kDone, Cause::kNone,
       ""},
      {"full at a write", "archiv.exe", "A:\\archiv", 0, Operation::kWrite, Kind::kFailed, Cause::kDriveFull,
       "A:\\archiv\\archiv.exe"},
      {"full when the data reach it", "archiv.exe", "A:\\archiv", 0, Operation::kSync, Kind::kFailed, Cause::kDriveFull,
       "A:\\archiv\\archiv.exe"},
      {"no drive B: to write", "archiv.exe", "B:\\archiv", 0, std::nullopt, Kind::kFailed, Cause::kNoAccess,
       "B:\\archiv\\archiv.exe"},
      {"no folder on the drive", "archiv.exe", "A:\\missing", 0, std::nullopt, Kind::kFailed, Cause::kNoAccess,
       "A:\\missing\\archiv.exe"},
      {"no drive B: to read", "B:\\archiv\\archiv.exe", "A:\\archiv", 0, std::nullopt, Kind::kFailed,
       Cause::kSourceMissing, "B:\\archiv\\archiv.exe"},
  };
  // In bytes: before the first block, after each block's read and write, at the end.
  const std::vector<std::pair<std::int64_t, std::int64_t>> halfSteps = {
      {500, 2500}, {500, 2500}, {1000, 2500}, {1500, 2500}, {2000, 2500}, {2250, 2500}, {2500, 2500}, {2500, 2500}};
  std::mt19937 random(7);
  std::string data(2500, '\0');
  for (char& c : data) c = static_cast<char>(random());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    ResetAllStateWithoutAScreen();
    SetMemoryBudget(1000);  // blocks of 1000, 1000 and 500 bytes
    const fs::path archive = scratch.outside() / "floppy" / "archiv";
    fs::create_directories(archive);
    WriteFile(kDeviceMapFile, "A: = " + (scratch.outside() / "floppy").string() + "\n");
    WriteFile(archive / "archiv.exe", "yesterday's archive");
    WriteFile("archiv.exe", data);
    if (c.fault) storage::faults::FailNth(*c.fault, 1, ENOSPC);
    const Screen before = ConsoleScreen();

    RecordingWatcher watcher(c.stopAt);
    const CopyOutcome outcome =
        CopyFileTo(ShortString::FromBytes(c.source), "archiv.exe"_cp, ShortString::FromBytes(c.folder), watcher);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.cause, c.cause);
    EXPECT_EQ(outcome.file.str(), c.file);
    EXPECT_TRUE(ConsoleScreen().cells == before.cells) << "the work drew on the screen";
    if (c.kind == Kind::kDone) {
      EXPECT_EQ(watcher.shown, halfSteps);
    }
    EXPECT_EQ(ReadFile(archive / "archiv.exe"), c.kind == Kind::kDone ? data : "yesterday's archive");
    EXPECT_EQ(std::distance(fs::directory_iterator(archive), fs::directory_iterator()), 1);
    storage::ResetStorageState();
  }
}

}  // namespace
