// The firm's day on a full disk and in a write-protected working folder
// (a small tmpfs of the test's own; skipped where it cannot be mounted):
// each step ends, says why it could not finish, and loses nothing that was
// written before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "scenario/firm_day_steps.h"
#include "support/firm_day.h"
#include "support/scenario.h"
#include "support/small_disk.h"

namespace {

using namespace firm_day;

std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[fs::relative(entry.path(), dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  return files;
}

// The keys with a snap after each, so that every message is seen.
std::string SnappedAfterEachKey(const std::string& keys) {
  std::string out, token;
  bool quoted = false;
  for (char c : keys + " ") {
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) {
      if (!token.empty()) out += token + " snap ";
      token.clear();
    } else {
      token += c;
    }
  }
  return out;
}

// The messages the steps end with when they cannot write.
bool ShowsAFailure(const std::vector<ScreenText>& snaps) {
  const char* const failures[] = {"Chyba zápisu na disk", "nejestvuje",      "sa neda",      "nepodaril",
                                  "Malo miesta",          "Nemozny pristup", "Disk chraneny"};
  for (const ScreenText& screen : snaps)
    for (const char* text : failures)
      if (screen[24].find(text) != std::string::npos) return true;
  return false;
}

// The files the viewer showed that are not whole (a report, sheet or
// statement ends with its form feed).
std::vector<std::string> PartFilesShown(const fs::path& dir, const std::vector<ScreenText>& snaps) {
  const std::string title = "Prezerač súboru ";
  std::vector<std::string> part;
  for (const ScreenText& screen : snaps) {
    std::size_t at = screen[0].find(title);
    if (at == std::string::npos) continue;
    std::string name = screen[0].substr(at + title.size());
    name = name.substr(0, name.find("─"));
    std::replace(name.begin(), name.end(), '\\', '/');
    std::ifstream in(dir / name, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() < 3 || bytes.compare(bytes.size() - 3, 3, "\f\r\n") != 0) part.push_back(name);
  }
  return part;
}

enum class Fault { kFullDisk, kReadOnly };

class FirmDayOnABadDisk : public ::testing::TestWithParam<std::tuple<Fault, std::size_t>> {};

TEST_P(FirmDayOnABadDisk, TheStepEndsWithItsMessageAndLosesNothing) {
  const auto [fault, index] = GetParam();
  const std::vector<Step> day = TheDay();
  const Step& step = day[index];
  Scenario scenario;
  SmallDisk disk(16 * 1024 * 1024, scenario.dir());
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  CopyFilesBeforeStep(index, scenario.dir());
  const Snapshot before = Take(scenario.dir());
  const auto files = FilesIn(scenario.dir());
  if (fault == Fault::kFullDisk) disk.Fill();
  else ASSERT_TRUE(disk.SetReadOnly(true));

  // A message that waits for a key takes one of the step's: the program is
  // given a few more to leave by.
  ScenarioRun run = scenario.Run(SnappedAfterEachKey(step.keys + " Esc \"a\" Esc \"a\" Esc \"a\""), {"--date", kDate});
  if (fault == Fault::kFullDisk) disk.Free();
  else ASSERT_TRUE(disk.SetReadOnly(false));
  EXPECT_EQ(run.exitCode, 0) << run.output << run.screenFile;
  // On a full disk an order edited in place needs no new room and may be
  // saved, and an output may take the room of the one of the same day it
  // replaces; every other step says why it could not finish, and no output
  // that is not whole reaches the viewer.
  const bool inPlace =
      step.name.find("order corrected") != std::string::npos || step.name.find("order changed") != std::string::npos;
  if (!inPlace || fault == Fault::kReadOnly) {
    EXPECT_TRUE(ShowsAFailure(run.snaps)) << run.screenFile;
  }
  EXPECT_EQ(PartFilesShown(scenario.dir(), run.snaps), std::vector<std::string>{});
  EXPECT_EQ(Consistency(scenario.dir()), "");
  if (fault == Fault::kReadOnly) {
    EXPECT_EQ(FilesIn(scenario.dir()), files);
    return;
  }
  // Every order is still there with its blinds.
  const Snapshot now = Take(scenario.dir());
  for (const auto& [number, blinds] : before.blinds) {
    EXPECT_EQ(now.orders.count(number), 1u) << "order " << number;
    if (step.repeatable) {
      EXPECT_EQ(now.blinds.count(number) ? now.blinds.at(number) : std::vector<std::string>{}, blinds)
          << "order " << number;
    }
  }
}

// A write-protected fax.dat, blinds file or orders table is reported like a
// write-protected folder and stays as it is, also where it is written in
// place: its bytes and its protection (the tests run as root, whom the
// system lets write anything, so the program must look at the file's
// permissions itself).
TEST(FirmDayWriteProtected, AWriteProtectedFileIsReportedAndLeftAsItIs) {
  const struct {
    const char* file;
    const char* step;
  } cases[] = {
      {"fax.dat", "a new FAX"},
      {"zaluzie.dat", "the blinds file redefined"},
      {"zaluzie.dat", "restore from drive A:"},
      // Written in place: the same rule, the same message.
      {"zakazky.dbf", "two new orders"},
      {"zaluzie.dat", "two new orders"},
      {"zakazky.dbf", "an older order corrected"},
      {"zakazky.dbf", "a new FAX"},
  };
  const std::vector<Step> day = TheDay();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ", " + c.step);
    std::size_t index = 0;
    while (day[index].name != c.step) ASSERT_LT(++index, day.size());
    Scenario scenario;
    CopyFilesBeforeStep(index, scenario.dir());
    const fs::path file = scenario.dir() / c.file;
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto files = FilesIn(scenario.dir());
    ScenarioRun run =
        scenario.Run(SnappedAfterEachKey(day[index].keys + " Esc \"a\" Esc \"a\" Esc \"a\""), {"--date", kDate});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.screenFile;
    EXPECT_TRUE(ShowsAFailure(run.snaps)) << run.screenFile;
    EXPECT_EQ(FilesIn(scenario.dir()).at(c.file), files.at(c.file));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Consistency(scenario.dir()), "");
  }
}

// In an office that shares the folder by group, the files the day replaces
// keep their permissions, so that the next person can still write them.
TEST(FirmDayModes, AReplacedFileKeepsItsMode) {
  const struct {
    const char* file;
    const char* step;
    fs::perms mode;
  } cases[] = {
      {"fax.dat", "a new FAX", fs::perms(0660)},
      {"zostavy/z261224.txt", "the financial report of dealer 1's orders", fs::perms(0640)},
      {"mzdy/mzdy.txt", "the three wage statements and the combined one", fs::perms(0600)},
  };
  const std::vector<Step> day = TheDay();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ", " + c.step);
    std::size_t index = 0;
    while (day[index].name != c.step) ASSERT_LT(++index, day.size());
    Scenario scenario;
    CopyFilesBeforeStep(index, scenario.dir());
    const fs::path file = scenario.dir() / c.file;
    if (!fs::exists(file)) std::ofstream(file) << "\f\r\n";
    fs::permissions(file, c.mode);
    const std::string bytes = FilesIn(scenario.dir()).at(c.file);
    ScenarioRun run = scenario.Run(day[index].keys, {"--date", kDate});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(FilesIn(scenario.dir()).at(c.file), bytes) << "replaced";
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, c.mode);
  }
}

// The day up to its new FAX on ext4, the power cut at once after each step:
// what the step showed done comes back as it was, its outputs (reports,
// wage statements, the FAX sheet, fax.dat), none empty or cut off, and the
// tables written in place (new orders, an edit, the orders' FAX numbers,
// the blinds).
TEST(FirmDayPowerCut, WhatEachStepMadeComesBackWhole) {
  const std::vector<Step> day = TheDay();
  Scenario scenario;
  Ext4Image disk(scenario.dir());
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  CopyDemo(scenario.dir());
  sync();  // the installation as copied is on the disk before the day begins
  auto outputs = [&] {
    std::map<std::string, std::string> files;
    for (const auto& [name, bytes] : FilesIn(scenario.dir()))
      if (name == "fax.dat" || name.rfind("faxy/", 0) == 0 || name.rfind("mzdy/", 0) == 0 ||
          name.rfind("zostavy/", 0) == 0)
        files[name] = bytes;
    return files;
  };
  for (const Step& step : day) {
    SCOPED_TRACE(step.name);
    ASSERT_EQ(scenario.Run(step.keys, {"--date", kDate}).exitCode, 0);
    const auto made = outputs();
    const Snapshot done = Take(scenario.dir());
    ASSERT_TRUE(disk.PowerCut());
    const auto after = outputs();
    for (const auto& [name, bytes] : made) {
      const auto it = after.find(name);
      EXPECT_TRUE(it != after.end() && it->second == bytes)
          << name << ": " << (it == after.end() ? "gone" : std::to_string(it->second.size()) + " bytes") << " of "
          << bytes.size();
    }
    const Snapshot now = Take(scenario.dir());
    EXPECT_EQ(now.orders, done.orders);
    EXPECT_EQ(now.blinds, done.blinds);
    if (step.name == "a new FAX") {
      EXPECT_GE(made.size(), 5u);  // fax.dat, the sheet, the day's report, statement and combined statement
      break;
    }
  }
}

std::string Name(const ::testing::TestParamInfo<std::tuple<Fault, std::size_t>>& info) {
  return (std::get<0>(info.param) == Fault::kFullDisk ? "FullDisk_" : "ReadOnly_") +
         StepTestName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Steps, FirmDayOnABadDisk,
                         ::testing::Combine(::testing::Values(Fault::kFullDisk, Fault::kReadOnly),
                                            ::testing::Range<std::size_t>(0, TheDay().size())),
                         Name);

}  // namespace
