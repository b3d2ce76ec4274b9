// The database redefinition (F7 F4) through the headless driver.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "disk/disk_fixture.h"
#include "disk/redefine.h"
#include "support/reset_state.h"
#include "support/scenario.h"
#include "support/scratch_folder.h"
#include "terminal/console.h"
#include "text/cp852.h"

namespace {

using namespace disk_test;

// Whether any work file of the redefinition was left behind.
bool TemporariesLeft(const fs::path& dir) {
  for (const char* name : {"zaluzie.$$$", "zakazky.$$1", "vymena.$$1", "vymena.$$2"})
    if (fs::exists(dir / name)) return true;
  return false;
}

TEST(Redefinition, ChainsComeInRecordOrderRenumberedAndUnreachableRecordsGo) {
  Scenario scenario;
  const fs::path dir = scenario.dir();
  BlindsFile old(45);
  old.Chain(1, {17, 5, 40});
  old.Chain(3, {8, 2});
  old.Chain(4, {30});
  old.records[44][26] = 0;  // a record that looks alive but no order reaches
  old.Write(dir / "zaluzie.dat");
  MakeOrders(dir, {17, 0, 8, 30});
  const std::vector<std::string> startsBefore = RawChainStarts(dir / "zakazky.dbf");
  const std::vector<BlindItemBytes> before = ReadBlinds(dir / "zaluzie.dat");
  WriteFile(dir / "zakazky1.ind", std::string("\x04\x00\x01\x00", 4));  // the filter's undo copy

  ScenarioRun run = scenario.Run("F7 F4 snap");
  EXPECT_EQ(run.exitCode, 125) << run.output;

  std::vector<BlindItemBytes> after = ReadBlinds(dir / "zaluzie.dat");
  ASSERT_EQ(after.size(), 7u);  // record 0, then 3 + 2 + 1 blinds
  // The example: records 17, 5, 40 become 1, 2, 3 with their links; every
  // other byte of a record travels unchanged.
  const int from[] = {0, 17, 5, 40, 8, 2, 30};
  const std::pair<int, int> links[] = {{0, 0}, {0, 2}, {1, 3}, {2, 0}, {0, 5}, {4, 0}, {0, 0}};
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(DecodeInt32(&after[n][0]), links[n].first);
    EXPECT_EQ(DecodeInt32(&after[n][4]), links[n].second);
    EXPECT_TRUE(
        std::equal(after[n].begin() + 8, after[n].end(), before[static_cast<std::size_t>(from[n])].begin() + 8));
  }
  // ZALUZIA right-aligned in its field; the order without blinds untouched.
  EXPECT_EQ(RawChainStarts(dir / "zakazky.dbf"),
            (std::vector<std::string>{"    1", startsBefore[1], "    4", "    6"}));
  EXPECT_EQ(ChainStartsByDbfread(dir / "zakazky.dbf"), (std::vector<int>{1, 0, 4, 6}));
  EXPECT_EQ(CheckChains(dir, {3, 0, 2, 1}), "");
  EXPECT_FALSE(TemporariesLeft(dir));
  EXPECT_FALSE(fs::exists(dir / "zakazky1.ind"));  // it named the old table's order

  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(run.snaps[0][24].find(" REDEF Veta č:  4  z celkového počtu:  4. Percentuálne:100%"), 0u)
      << run.snaps[0][24];
  // The one command: the record order dropped.
  EXPECT_TRUE(std::any_of(run.log.begin(), run.log.end(),  // log:

                          [](const std::string& line) { return line.find("/C del zakazky.ind") != std::string::npos; }))
      << ::testing::PrintToString(run.log);
}

TEST(Redefinition, DamagedChainsEndWhereTheyBreakAndTheRunStaysConsistent) {
  Scenario scenario;
  const fs::path dir = scenario.dir();
  BlindsFile old(20);
  old.Chain(1, {3, 7, 9});
  old.Chain(2, {4, 6});
  old.Chain(4, {10, 11, 12});
  old.Chain(5, {14});
  EncodeInt32(3, &old.records[9][4]);    // order 1 loops back: 3 -> 7 -> 9 -> 3
  EncodeInt32(999, &old.records[4][4]);  // order 2 leads outside the file: 4 -> 999
  EncodeInt32(7, &old.records[11][4]);   // order 4 runs into order 1's chain: 10 -> 11 -> 7
  EncodeInt32(-5, &old.records[14][4]);  // order 5 links to a negative record
  old.Write(dir / "zaluzie.dat");
  MakeOrders(dir, {3, 4, 500, 10, 14});  // order 3 starts outside the file

  ScenarioRun run = scenario.Run("F7 F4");
  EXPECT_EQ(run.exitCode, 125) << run.output;
  ASSERT_TRUE(run.end);
  // The message alone on its line: nothing of the progress text before it.
  const std::string told = " Poskodene retazce zaluzii: 5, skratene pri redefinicii.";
  EXPECT_EQ((*run.end)[24], told + std::string(80 - told.size(), ' '));
  // Each chain keeps what it had up to the break and ends there.
  EXPECT_EQ(CheckChains(dir, {3, 1, 0, 2, 1}), "");
  EXPECT_EQ(ReadBlinds(dir / "zaluzie.dat").size(), 1u + 3 + 1 + 2 + 1);
  EXPECT_FALSE(TemporariesLeft(dir));
}

// What cannot be done leaves both files as they were, with a message.
TEST(Redefinition, WhatCannotBeDoneChangesNothing) {
  struct Case {
    const char* why;
    int width;
    bool blindsFile;
    bool workFileBlocked;
    const char* message;
  };
  const Case cases[] = {
      {"ZALUZIA too narrow", 1, true, false, "Pole ZALUZIA je prilis kratke pre cislo 11"},
      {"no zaluzie.dat", 5, false, false, "Subor zaluzie.dat nejestvuje"},
      {"zaluzie.$$$ cannot be made", 5, true, true, "Subor zaluzie.$$$ sa neda vytvorit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Scenario scenario;
    const fs::path dir = scenario.dir();
    // The first order's ten blinds come first in the new file, so the
    // second order's chain start grows from 1 to 11.
    BlindsFile old(19);
    old.Chain(1, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    old.Chain(2, {1, 2});
    const std::vector<int> starts = {9, 2 - 1};
    if (c.blindsFile) old.Write(dir / "zaluzie.dat");
    if (c.workFileBlocked) fs::create_directory(dir / "zaluzie.$$$");
    MakeOrders(dir, starts, c.width);
    const std::string table = ReadFile(dir / "zakazky.dbf"), blinds = ReadFile(dir / "zaluzie.dat");

    ScenarioRun run = scenario.Run("F7 F4");
    EXPECT_EQ(run.exitCode, 125) << run.output;
    ASSERT_TRUE(run.end);
    EXPECT_NE((*run.end)[24].find(c.message), std::string::npos) << (*run.end)[24];
    EXPECT_EQ(ReadFile(dir / "zakazky.dbf"), table);
    EXPECT_EQ(ReadFile(dir / "zaluzie.dat"), blinds);
    EXPECT_EQ(fs::exists(dir / "zaluzie.dat"), c.blindsFile);
    for (const char* name : {"zakazky.$$1", "vymena.$$1", "vymena.$$2"}) EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

// The work alone, as lamelio-check's repair runs it: no terminal, no
// reporter, and what happened in the outcome (the screen's texts aside).
TEST(Redefinition, TheWorkNeedsNoTerminalAndReturnsWhatHappened) {
  using Kind = RedefinitionOutcome::Kind;
  const struct {
    const char* what;
    std::vector<int> starts;
    int width;
    bool blindsFile, workFileBlocked;
    Kind kind;
    int chainsCut;
    const char* file;
  } cases[] = {
      {"sound", {9, 1}, 5, true, false, Kind::kDone, 0, ""},
      {"two chains cut", {9, 1, 500, 10}, 5, true, false, Kind::kChainsCut, 2, ""},
      {"ZALUZIA too narrow", {9, 1}, 1, true, false, Kind::kRefused, 0, ""},
      {"no zaluzie.dat", {9, 1}, 5, false, false, Kind::kRefused, 0, ""},
      {"zaluzie.$$$ cannot be made", {9, 1}, 5, true, true, Kind::kFailed, 0, "zaluzie.$$$"},
  };
  const char* comspec = std::getenv("COMSPEC");
  const std::string saved = comspec ? comspec : "";
  setenv("COMSPEC", LAMELIO_TOOLS_DIR "/lamelio-cmd", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    ResetAllStateWithoutAScreen();
    BlindsFile old(19);
    old.Chain(1, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    old.Chain(2, {1, 2});
    if (c.blindsFile) old.Write(scratch.work() / "zaluzie.dat");
    if (c.workFileBlocked) fs::create_directory(scratch.work() / "zaluzie.$$$");
    MakeOrders(scratch.work(), c.starts, c.width);

    const RedefinitionOutcome outcome = RedefineBlinds("zakazky"_cp);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.chainsCut, c.chainsCut);
    EXPECT_EQ(outcome.file.str(), c.file);
    EXPECT_EQ(outcome.Succeeded(), outcome.reason.empty()) << cp852::ToUtf8(outcome.reason);
    if (outcome.Succeeded()) {
      const std::vector<int> blinds = c.kind == Kind::kDone ? std::vector<int>{10, 2} : std::vector<int>{10, 2, 0, 0};
      EXPECT_EQ(CheckChains(scratch.work(), blinds), "");
    }
  }
  if (comspec) setenv("COMSPEC", saved.c_str(), 1);
  else unsetenv("COMSPEC");
  ResetAllState();
}

// A journal the program did not write blocks the swap; the redefinition
// says so before it deletes anything, the filter's undo copy included.
TEST(Redefinition, AJournalLeftAloneStopsItBeforeAnythingIsDeleted) {
  Scenario scenario;
  const fs::path dir = scenario.dir();
  BlindsFile old(3);
  old.Chain(1, {1, 2});
  old.Write(dir / "zaluzie.dat");
  MakeOrders(dir, {1}, 5);
  WriteFile(dir / "zakazky1.ind", std::string("\x04\x00\x01\x00", 4));
  WriteFile(dir / "vymena.$$2", "not a journal of ours");
  const std::string table = ReadFile(dir / "zakazky.dbf"), blinds = ReadFile(dir / "zaluzie.dat");

  ScenarioRun run = scenario.Run("Enter F7 F4");  // Enter answers the start's message of the journal
  EXPECT_EQ(run.exitCode, 125) << run.output;
  ASSERT_TRUE(run.end);
  EXPECT_NE((*run.end)[24].find("Subor vymena.$$2 je neplatny"), std::string::npos) << (*run.end)[24];
  EXPECT_TRUE(fs::exists(dir / "zakazky1.ind"));
  EXPECT_EQ(ReadFile(dir / "zakazky.dbf"), table);
  EXPECT_EQ(ReadFile(dir / "zaluzie.dat"), blinds);
  EXPECT_EQ(ReadFile(dir / "vymena.$$2"), "not a journal of ours");
}

}  // namespace

namespace {

// A working directory on a small tmpfs that holds the files but not their
// new copies: the redefinition stops with a message and changes nothing.
TEST(Redefinition, AFullDiskChangesNothing) {
  Scenario scenario;
  const fs::path dir = scenario.dir();
  BlindsFile old(5001);
  std::vector<int> starts;
  for (int order = 1; order <= 1000; ++order) {
    std::vector<int> at;
    for (int k = 0; k < 5; ++k) at.push_back(order + 1000 * k);
    old.Chain(order, at);
    starts.push_back(order);
  }
  old.Write(dir / "zaluzie.dat");
  MakeOrders(dir, starts);
  const fs::path stash = dir.parent_path() / "stash";
  fs::copy(dir, stash);
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=220k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); the full-disk case needs root and mount rights";
  struct Unmount {
    fs::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir};
  for (const auto& e : fs::directory_iterator(stash)) fs::copy(e.path(), dir / e.path().filename());
  const std::string table = ReadFile(dir / "zakazky.dbf"), blinds = ReadFile(dir / "zaluzie.dat");

  ScenarioRun run = scenario.Run("F7 F4");
  EXPECT_EQ(run.exitCode, 125) << run.output;
  ASSERT_TRUE(run.end);
  EXPECT_NE((*run.end)[24].find("Malo miesta na disku, redefinicia sa nekonala."), std::string::npos) << (*run.end)[24];
  EXPECT_EQ(ReadFile(dir / "zakazky.dbf"), table);
  EXPECT_EQ(ReadFile(dir / "zaluzie.dat"), blinds);
  EXPECT_FALSE(TemporariesLeft(dir));
}

}  // namespace

namespace {

class RedefinitionScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    setenv("COMSPEC", LAMELIO_TOOLS_DIR "/lamelio-cmd", 1);
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    ScreenTest::TearDown();
  }
  ScratchFolder scratch;
};

// While it runs, the frame shows the order form with the order being worked
// on and the message line its progress; it reads no key.
TEST_F(RedefinitionScreen, FrameFormAndProgress) {
  BlindsFile old(4);
  old.Chain(1, {3});
  old.Chain(2, {1, 2});
  old.Write("zaluzie.dat");
  MakeOrders(scratch.work(), {3, 1});
  Settings.ZALU_FOR = "zakazky"_cp;
  RedefineDatabase();
  EXPECT_NE(Row(1).find(" Redefinicia databazi "), std::string::npos) << Row(1);
  EXPECT_NE(Row(24).find(" ESC-Zrus "), std::string::npos) << Row(24);
  EXPECT_NE(Row(2).find("Zakazka     2       Zákazka 2"), std::string::npos) << Row(2);
  EXPECT_NE(Row(3).find("Zaluzie     1"), std::string::npos) << Row(3);  // as it was read
  EXPECT_EQ(Row(25).find(" REDEF Veta č:  2  z celkového počtu:  2. Percentuálne:100%"), 0u) << Row(25);
  EXPECT_EQ(CheckChains(scratch.work(), {1, 2}), "");
}

}  // namespace
