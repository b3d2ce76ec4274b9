// The settings record on a disk that fails, as a user meets it: an order
// file cut off at an earlier start, a write-protected working folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/orders_fixture.h"
#include "support/scenario.h"
#include "support/small_disk.h"

namespace {

namespace fs = std::filesystem;

const std::string kDiskMessage = "Chyba zápisu na disk. Pracovný disk chránený proti zápisu.";
// The settings screen, an edit of its first field, and back.
const char* kEditAndLeave = "F6 snap \"3\" Enter Esc snap \"x\" Esc";

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool ScreenShows(const ScreenText& screen, const std::string& text) {
  for (const std::string& row : screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// An empty option.ind, as an interrupted start left it: the settings screen
// shows the stored record, and leaving it adds no blank record.
TEST(SettingsStorage, AnEmptyOrderFileShowsTheStoredRecord) {
  Scenario reference;
  fs::remove(reference.dir() / "option.ind");
  ScenarioRun expected = reference.Run("F6 snap Esc Esc");
  ASSERT_EQ(expected.snaps.size(), 1u) << expected.output;

  Scenario scenario;
  const std::string table = Bytes(scenario.dir() / "option.dbf");
  scenario.WriteFile("option.ind", "");
  ScenarioRun run = scenario.Run("F6 snap Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(run.snaps[0], expected.snaps[0]);
  EXPECT_EQ(Bytes(scenario.dir() / "option.dbf"), table);
  EXPECT_EQ(Bytes(scenario.dir() / "option.ind"), std::string("\0\0\1\0", 4));
}

// Two records in option.dbf: the screen shows record 1, the one the start
// reads, and writes the change back there, so it holds at the next start;
// record 2 stays as it was.
TEST(SettingsStorage, TwoRecordsTheChangeGoesBackToTheRecordRead) {
  Scenario scenario;
  orders_test::Python(scenario.dir(),
                      "t = dbf.Table('option.dbf'); t.open(dbf.READ_WRITE)\n"
                      "t.append(t[0]); t.close()\n");
  const auto before = orders_test::ReadTable(scenario.dir(), "option");
  ASSERT_EQ(before.size(), 2u);
  ASSERT_NE(before[0].at("POMEST"), " 3") << "the change must show";
  fs::remove(scenario.dir() / "option.ind");

  ScenarioRun run = scenario.Run("F6 \"3\" Enter Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const auto after = orders_test::ReadTable(scenario.dir(), "option");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].at("POMEST"), std::string(before[0].at("POMEST").size() - 1, ' ') + "3");
  EXPECT_EQ(after[1], before[1]);

  ScenarioRun next = scenario.Run("F6 snap Esc Esc");  // the next start reads it back
  ASSERT_EQ(next.snaps.size(), 1u) << next.output;
  EXPECT_TRUE(ScreenShows(next.snaps[0], "pozadie rámu......... " + after[0].at("POMEST")));
}

// A write-protected working folder without option.ind: the settings still
// load and show; a change that cannot be saved is reported, and nothing on
// the disk changes.
TEST(SettingsStorage, AWriteProtectedFolderLoadsTheSettingsAndReportsTheFailedSave) {
  Scenario writable;
  fs::remove(writable.dir() / "option.ind");
  const std::string table = Bytes(writable.dir() / "option.dbf");
  ScenarioRun saved = writable.Run(kEditAndLeave);
  ASSERT_EQ(saved.snaps.size(), 2u) << saved.output;
  ASSERT_NE(Bytes(writable.dir() / "option.dbf"), table) << "the edit changes the record";

  Scenario scenario;
  SmallDisk disk(1024 * 1024, scenario.dir());
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  InstallSettingsTable(scenario.dir());
  fs::remove(scenario.dir() / "option.ind");
  ASSERT_EQ(Bytes(scenario.dir() / "option.dbf"), table);
  ASSERT_TRUE(disk.SetReadOnly(true));

  ScenarioRun run = scenario.Run("\"x\" " + std::string(kEditAndLeave));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_EQ(run.snaps[0], saved.snaps[0]);  // the stored settings, from memory
  EXPECT_TRUE(ScreenShows(run.snaps[1], kDiskMessage));
  EXPECT_EQ(Bytes(scenario.dir() / "option.dbf"), table);
  EXPECT_FALSE(fs::exists(scenario.dir() / "option.ind"));
  ASSERT_TRUE(disk.SetReadOnly(false));
}

}  // namespace
