// The table engine on a disk that fails: a read-only folder, a full disk
// (a small tmpfs) and a program killed in the middle of a write. Files are
// whole or absent and never inconsistent with each other, and a failed
// write is shown once and changes nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "files/fault_point.h"
#include "harness/key_script.h"
#include "support/reset_state.h"
#include "support/small_disk.h"
#include "support/table_fixture.h"
#include "table/record_access.h"
#include "table/record_order.h"
#include "text/cp852.h"

namespace {

namespace fs = std::filesystem;

// The disk message, whatever its cause (storage_failure_test.cpp shows each).
const std::string kDiskMessage = "Chyba zápisu na disk.";
const std::vector<FieldSpec> kFields = {{"NAME", 'C', 6}, {"NUM", 'N', 3}};

std::vector<std::string> Records(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "r%05d  1", i);
    out.push_back(buf);
  }
  return out;
}

// A table file of exactly one page, so that one more record needs room the
// full disk does not have.
std::string PageSizedTable(int records) {
  std::string table = MakeDbf(kFields, Records(records));
  return MakeDbf(kFields, Records(records), true, static_cast<int>(4096 - table.size()));
}

enum class Fault { kReadOnly, kFull };

// The user presses the key a message waited for, as the program reads it
// before the next action (a message repeated before that is not shown again).
void AnswerMessage(ScriptedTerminal& terminal) {
  ReadKeyCode();
  terminal.addSteps(ParseKeyScript("\"x\"").steps);
}

class DiskFaultTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    terminal = &InstallFreshTerminal();
    terminal->addSteps(ParseKeyScript("\"x\"").steps);  // the key every message that waits sees
  }
  void TearDown() override {
    fs::current_path(dir_);
    disk.reset();
    InstallTerminal(nullptr);
    TableTest::TearDown();
  }
  // Works in a small disk of its own from now on; false (after a skip) when there is none.
  bool OnSmallDisk() {
    disk.emplace(256 * 1024);
    if (!disk->ok()) return false;
    fs::current_path(disk->dir());
    return true;
  }
  void Break(Fault fault) {
    if (fault == Fault::kReadOnly) ASSERT_TRUE(disk->SetReadOnly(true));
    else disk->Fill();
  }
  void Mend(Fault fault) {
    if (fault == Fault::kReadOnly) ASSERT_TRUE(disk->SetReadOnly(false));
    else disk->Free();
  }
  // Disk messages since the case began.
  int Shown() const { return DiskMessages() - baseline; }
  int DiskMessages() const {
    int n = 0;
    for (const std::string& m : terminal->messagesAtWaits()) n += m.find(kDiskMessage) != std::string::npos;
    return n;
  }
  // The names in the folder, hidden ones too, but not the filler nor the
  // log, which has a line for each failure where there is room for it.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().filename() != ".filler" && e.path().filename() != "lamelio.log")
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScriptedTerminal* terminal = nullptr;
  int baseline = 0;
  std::optional<SmallDisk> disk;
};

#define SKIP_WITHOUT_SMALL_DISK() \
  if (!OnSmallDisk()) GTEST_SKIP() << disk->why()

struct FaultCase {
  const char* what;
  Fault fault;
};
const FaultCase kFaults[] = {{"read-only folder", Fault::kReadOnly}, {"full disk", Fault::kFull}};

// No order file and none can be written: the record order serves from
// memory for the run, the message comes once, and no record is lost or added.
TEST_F(DiskFaultTest, AnOrderFileThatCannotBeWrittenServesFromMemory) {
  SKIP_WITHOUT_SMALL_DISK();
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.what);
    AnswerMessage(*terminal);
    ResetTableState();
    baseline = DiskMessages();
    const std::string table = PageSizedTable(3);
    WriteFile("t.dbf", table);
    Break(c.fault);
    OpenTable("t"_cp);
    EXPECT_EQ(CurrentTable.RecordCount, 3);
    ReadRecordAt("t"_cp, 2);
    EXPECT_EQ(Value(1), "r00002");
    OpenTable("t"_cp);  // the message once a run
    ReadRecordAt("t"_cp, 3);
    EXPECT_EQ(Value(1), "r00003");
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(Names(), std::vector<std::string>{"t.dbf"});  // no order file, no temporary

    AnswerMessage(*terminal);
    SetValue(1, "newrec");
    WriteRecordAt("t"_cp, 4);  // an append cannot be written either
    EXPECT_EQ(Shown(), 2);
    EXPECT_TRUE(RecordWriteFailed());
    EXPECT_EQ(ReadFile("t.dbf"), table);
    EXPECT_EQ(CurrentTable.LastRecordNumber, 3);
    EXPECT_EQ(Names(), std::vector<std::string>{"t.dbf"});

    Mend(c.fault);
    OpenTable("t"_cp);
    EXPECT_EQ(OrderWords("t.ind"), (std::vector<unsigned>{0, 1, 2, 3}));
    fs::remove("t.ind");
  }
}

// A failed record write shows the message once and leaves both files as
// they were; a read afterwards shows what the disk holds.
TEST_F(DiskFaultTest, AFailedRecordWriteIsShownAndChangesNothing) {
  SKIP_WITHOUT_SMALL_DISK();
  struct Case {
    const char* what;
    Fault fault;
    int records;  // 2047 records fill the order file's page: the order entry is what fails
    std::uint16_t position;
  } cases[] = {
      {"rewrite, read-only folder", Fault::kReadOnly, 3, 2},
      {"append, read-only folder", Fault::kReadOnly, 3, 4},
      {"append, full disk", Fault::kFull, 3, 4},
      {"append, full disk, room for the record only", Fault::kFull, 2047, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerMessage(*terminal);
    ResetTableState();
    baseline = DiskMessages();
    fs::remove("t.ind");
    const std::string table = c.records == 3 ? PageSizedTable(3) : MakeDbf(kFields, Records(c.records));
    WriteFile("t.dbf", table);
    OpenTable("t"_cp);
    const std::string order = ReadFile("t.ind");
    ReadRecordAt("t"_cp, 2);
    Break(c.fault);
    SetValue(1, "edited");
    WriteRecordAt("t"_cp, c.position);
    EXPECT_EQ(Shown(), 1);
    EXPECT_TRUE(RecordWriteFailed());
    EXPECT_EQ(ReadFile("t.dbf"), table);
    EXPECT_EQ(ReadFile("t.ind"), order);
    EXPECT_EQ(CurrentTable.LastRecordNumber, c.records);
    EXPECT_EQ(CurrentTable.RecordCount, c.records);
    ReadRecordAt("t"_cp, 2);
    EXPECT_EQ(Value(1), "r00002");

    // A run of many writes: one message, and the rest are not tried.
    AnswerMessage(*terminal);
    {
      RecordWriteRun run;
      for (int i = 0; i < 20 && !RecordWriteFailed(); ++i) {
        SetValue(1, "again" + std::to_string(i % 10));
        WriteRecordAt("t"_cp, c.position);
      }
      EXPECT_TRUE(RecordWriteFailed());
      SetValue(1, "refused");
      WriteRecordAt("t"_cp, 1);
    }
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(ReadFile("t.dbf"), table);

    Mend(c.fault);
    SetValue(1, "mended");
    WriteRecordAt("t"_cp, c.position);
    EXPECT_FALSE(RecordWriteFailed());
    ReadRecordAt("t"_cp, c.position);
    EXPECT_EQ(Value(1), "mended");
  }
}

// In a run the records' changes reach the file together. A disk that stops
// taking writes after the run began is found where they are handed over:
// when the cache window moves on to other records, and at the run's end.
TEST_F(DiskFaultTest, ARunsWritesRefusedWhenHandedOverAreShownOnceAndStopTheRun) {
  for (bool windowMoves : {true, false}) {
    SCOPED_TRACE(windowMoves ? "the window moves on" : "the run ends");
    fs::current_path(dir_);
    fs::remove_all("ext4");
    fs::create_directory("ext4");
    std::optional<Ext4Image> image(std::in_place, fs::absolute("ext4"));
    if (!image->ok()) GTEST_SKIP() << image->why();
    fs::current_path("ext4");
    ResetTableState();
    baseline = DiskMessages();
    SetRecordCacheBudget(100);  // a window of five records
    WriteFile("t.dbf", MakeDbf(kFields, Records(40)));
    OpenTable("t"_cp);
    {
      RecordWriteRun run;
      for (std::uint16_t position = 1; position <= 3; ++position) {
        ReadRecordAt("t"_cp, position);
        SetValue(1, "edited");
        EXPECT_TRUE(WriteRecordAt("t"_cp, position));
      }
      ASSERT_TRUE(image->StopWrites());
      EXPECT_EQ(Shown(), 0);
      if (windowMoves) {
        ReadRecordAt("t"_cp, 30);
        SetValue(1, "edited");
        EXPECT_FALSE(WriteRecordAt("t"_cp, 30));
        EXPECT_TRUE(RecordWriteFailed());
        EXPECT_EQ(Shown(), 1);
      }
    }
    EXPECT_TRUE(RecordWriteFailed());
    EXPECT_EQ(Shown(), 1);
    AnswerMessage(*terminal);
    ResetTableState();
    fs::current_path(dir_);
    image.reset();
  }
}

// Rewrites record 2 and appends a record as a user who may write the order
// file but not the table file; exits 0 when both failed, were shown once each
// and left nothing changed in memory.
void WriteAsUserWithoutRights(ScriptedTerminal& terminal) {
  if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) _exit(2);
  OpenTable("t"_cp);
  ReadRecordAt("t"_cp, 2);
  SetValue(1, "edited");
  WriteRecordAt("t"_cp, 2);
  bool rewriteFailed = RecordWriteFailed();
  AnswerMessage(terminal);
  WriteRecordAt("t"_cp, 4);
  bool appendFailed = RecordWriteFailed();
  int shown = 0;
  for (const std::string& m : terminal.messagesAtWaits()) shown += m.find(kDiskMessage) != std::string::npos;
  _exit(rewriteFailed && appendFailed && shown == 2 && CurrentTable.LastRecordNumber == 3 ? 0 : 1);
}

TEST_F(DiskFaultTest, AWriteProtectedTableFileIsShownAndChangesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string table = MakeDbf(kFields, Records(3));
  WriteFile("t.dbf", table);
  OpenTable("t"_cp);
  const std::string order = ReadFile("t.ind");
  fs::permissions(".", fs::perms::all);
  fs::permissions("t.ind", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  fs::permissions("t.dbf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EXIT(WriteAsUserWithoutRights(*terminal), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile("t.dbf"), table);
  EXPECT_EQ(ReadFile("t.ind"), order);  // the order gained no entry for a record that was not written
}

std::string killAt;

void DieAt(const char* where) {
  if (killAt == where) _exit(9);
}

void OpenAndDie(const char* point) {
  killAt = point;
  InstallFaultHandler(DieAt);
  OpenTable("t"_cp);
  SetValue(1, "append");
  WriteRecordAt("t"_cp, 4);
  _exit(0);
}

// Killed in the middle of building the order file or of an append: the next
// start finds every file whole, the order names only records that exist,
// and no record was added that was not asked for.
TEST_F(DiskFaultTest, AKillAtAnyPointLeavesFilesWholeOrAbsent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string table = MakeDbf(kFields, Records(3));
  struct Case {
    const char* point;
    bool orderBuiltBefore;
  } cases[] = {
      {"order file half written", false},
      {"order file written, not yet renamed", false},
      {"order entry about to be written", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    ResetTableState();
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    WriteFile("t.dbf", table);
    if (c.orderBuiltBefore) OpenTable("t"_cp);
    EXPECT_EXIT(OpenAndDie(c.point), ::testing::ExitedWithCode(9), "");
    NoteFilesMayHaveChanged();
    if (fs::exists("t.ind")) {
      auto words = OrderWords("t.ind");
      EXPECT_EQ(words, (std::vector<unsigned>{0, 1, 2, 3}));
    }
    ResetTableState();
    OpenTable("t"_cp);
    EXPECT_EQ(OrderWords("t.ind"), (std::vector<unsigned>{0, 1, 2, 3}));
    EXPECT_GE(CurrentTable.LastRecordNumber, 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"t.dbf", "t.ind"}));  // no temporary stays behind
    for (std::uint16_t p = 1; p <= 3; ++p) {
      ReadRecordAt("t"_cp, p);
      EXPECT_EQ(Value(1), Records(3)[p - 1u].substr(0, 6));
    }
  }
}

// An order file with no entries of a table that has records was cut off
// while it was built: it is built again, and no blank record is added.
TEST_F(DiskFaultTest, AnEmptyOrderFileOfATableWithRecordsIsBuiltAgain) {
  for (std::size_t bytes : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(bytes);
    ResetTableState();
    const std::string table = MakeDbf(kFields, Records(2));
    WriteFile("t.dbf", table);
    WriteFile("t.ind", std::string(bytes, '\0'));
    OpenTable("t"_cp);
    EXPECT_EQ(CurrentTable.RecordCount, 2);
    EXPECT_EQ(OrderWords("t.ind"), (std::vector<unsigned>{0, 1, 2}));
    ReadRecordAt("t"_cp, 1);
    WriteRecordAt("t"_cp, 1);
    EXPECT_EQ(ReadFile("t.dbf"), table);
  }
  // A table without records keeps its empty order.
  WriteFile("e.dbf", MakeDbf(kFields, {}));
  WriteFile("e.ind", "");
  OpenTable("e"_cp);
  EXPECT_EQ(CurrentTable.RecordCount, 0);
  EXPECT_EQ(ReadFile("e.ind"), "");
}

// A folder with the order file's name: the message names it once a run, the
// orders serve in record order from memory and can be changed, and an
// order that needs an entry is refused with the disk message.
TEST_F(DiskFaultTest, AFolderNamedLikeTheOrderFileIsNamedAndTheOrdersStillServe) {
  const std::string table = MakeDbf(kFields, Records(3));
  WriteFile("t.dbf", table);
  fs::create_directory("t.ind");
  auto count = [&](const std::string& text) {
    int n = 0;
    for (const std::string& m : terminal->messagesAtWaits()) n += m.find(text) != std::string::npos;
    return n;
  };
  const std::string named = "Subor t.ind je adresar, poradie viet sa neda zapisat.";
  OpenTable("t"_cp);
  EXPECT_EQ(count(named), 1);
  EXPECT_EQ(CurrentTable.RecordCount, 3);
  ASSERT_TRUE(ReadRecordAt("t"_cp, 3));
  EXPECT_EQ(Value(1), "r00003");
  AnswerMessage(*terminal);
  OpenTable("t"_cp);
  EXPECT_EQ(count(named), 1);

  SetValue(1, "edited");
  EXPECT_TRUE(WriteRecordAt("t"_cp, 2));
  ASSERT_TRUE(ReadRecordAt("t"_cp, 2));
  EXPECT_EQ(Value(1), "edited");
  const std::string edited = ReadFile("t.dbf");
  EXPECT_FALSE(WriteRecordAt("t"_cp, 4));
  EXPECT_EQ(count(kDiskMessage), 1);
  EXPECT_EQ(ReadFile("t.dbf"), edited);
  EXPECT_TRUE(fs::is_directory("t.ind"));
}

}  // namespace
