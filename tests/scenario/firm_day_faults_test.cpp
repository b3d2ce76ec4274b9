// The firm's day cut off by SIGKILL at the write points of each step (the
// first write, truncation, rename and removal of every file the step
// touches, and as many of the last ones as fit), each followed by a start
// of the program and by the same step again: every table must open, every
// order keep its own blinds, fax.dat never fall behind the orders' FAX
// numbers, no temporary stay behind, and the step run again must give the
// step's result.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "scenario/firm_day_steps.h"
#include "support/firm_day.h"
#include "support/kill_tracer.h"
#include "support/scenario.h"

namespace {

using namespace firm_day;

constexpr std::size_t kKillPointsPerStep = 32;  // every call on every file of the longest step

void CopyFolder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::copy(from, to, fs::copy_options::recursive);
}

// The FAX sheets and wage statements that are not whole (each ends with
// its form feed); they take their names only when complete.
std::vector<std::string> PartOutputs(const fs::path& dir) {
  std::vector<std::string> part;
  for (const char* folder : {"faxy", "mzdy"})
    for (const auto& entry : fs::directory_iterator(dir / folder)) {
      const std::string name = entry.path().filename().string();
      // Temporaries are the next run's to replace (checked after it).
      if (name.front() == '.' || name.find(".$$") != std::string::npos || !entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes(std::istreambuf_iterator<char>(in), {});
      if (bytes.size() < 3 || bytes.compare(bytes.size() - 3, 3, "\f\r\n") != 0)
        part.push_back(std::string(folder) + "/" + name);
    }
  return part;
}

// The places in a traced run where a rename of a replaced file is not
// backed by syncs: the file's data reach the disk after its last write and
// before its rename (else a power cut can leave it empty under its new
// name), and its folder after the rename (else the rename itself may be
// lost). Renames of a swap may share one sync of their folders.
std::vector<std::string> UnsyncedRenames(std::vector<kill_tracer::WritePoint> points) {
  for (auto& point : points) point.file = fs::path(point.file).lexically_normal().string();
  auto folderOf = [](const std::string& file) { return fs::path(file).parent_path().string(); };
  // The temporary is written while unnamed ("folder/#inode (deleted)") or under its name.
  auto sameFile = [&](const std::string& a, const std::string& renamed) {
    return a == renamed || (folderOf(a) == folderOf(renamed) && a.find('#') != std::string::npos);
  };
  std::vector<std::string> unsynced;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].call != "rename") continue;
    const std::string& file = points[i].file;
    // The packer's archive is made again from the day's files when lost; it
    // reaches the drive only through a copy, which is synced.
    if (file.find(".zip.") != std::string::npos) continue;
    // The filter's work file: the step checks it whole before it copies it
    // over the record order, and a step cut off leaves it for the next one
    // to delete.
    if (fs::path(file).filename().string().rfind(".temp.ind-", 0) == 0) continue;
    bool dataSynced = false;
    for (std::size_t j = i; j-- > 0;) {
      if (!sameFile(points[j].file, file) && points[j].file != file) continue;
      if (points[j].call == "sync") dataSynced = true;
      if (points[j].call == "write" || points[j].call == "truncate") break;
    }
    bool folderSynced = false;
    for (std::size_t j = i + 1; j < points.size() && (points[j].call == "rename" || points[j].call == "sync"); ++j)
      folderSynced |= points[j].call == "sync" && points[j].file == folderOf(file);
    if (!dataSynced) unsynced.push_back("data of " + file);
    if (!folderSynced) unsynced.push_back("folder of " + file);
  }
  return unsynced;
}

// Every file the day replaces (order files, FAX sheet and fax.dat, wage
// statements, reports, copies, the redefinition's and the restore's swaps)
// is synced before its rename and its folder after, seen from outside the
// program at its system calls.
TEST(FirmDaySynced, EveryReplacedFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
  const std::vector<Step> day = TheDay();
  Scenario scenario;
  const fs::path dir = scenario.dir(), keys = dir.parent_path() / "keys.day";
  CopyDemo(dir);
  std::size_t renames = 0;
  for (const Step& step : day) {
    SCOPED_TRACE(step.name);
    std::ofstream(keys) << step.keys;
    // Traced from the folder above, so that the working folder's own syncs show.
    kill_tracer::TracedRun run = kill_tracer::Run(
        {LAMELIO_HEADLESS, "--dir", dir.string(), "--keys-file", keys.string(), "--date", kDate}, dir.parent_path(), 0);
    if (!run.traced) GTEST_SKIP() << "no system calls to see: " << run.why;
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(UnsyncedRenames(run.points), std::vector<std::string>{});
    for (const auto& point : run.points) renames += point.call == "rename";
  }
  EXPECT_GT(renames, day.size());  // the day replaces files in most of its steps
}

class FirmDayKilled : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FirmDayKilled, RestartFindsTheFilesWholeAndTheStepRunsAgain) {
  const std::vector<Step> day = TheDay();
  const Step& step = day[GetParam()];
  Scenario scenario;
  const fs::path dir = scenario.dir(), keys = dir.parent_path() / "keys.day";
  const fs::path saved = FilesBeforeStep(GetParam());  // read only: every kill starts from a copy
  CopyFolder(saved, dir);
  const Snapshot before = Take(dir);
  std::ofstream(keys) << step.keys;
  const std::vector<std::string> argv = {LAMELIO_HEADLESS, "--dir",  dir.string(), "--keys-file",
                                         keys.string(),    "--date", kDate};

  kill_tracer::TracedRun whole = kill_tracer::Run(argv, dir, 0);
  if (!whole.traced) GTEST_SKIP() << "no kill points: " << whole.why;
  ASSERT_EQ(whole.exitCode, 0);
  ASSERT_FALSE(whole.points.empty());

  // FIRM_DAY_POINTS=1 lists the write points that can be chosen.
  if (std::getenv("FIRM_DAY_POINTS"))
    for (long at : kill_tracer::KillPoints(whole.points, 1000))
      std::printf("point %ld: %s %s\n", at, whole.points[at - 1].call.c_str(), whole.points[at - 1].file.c_str());
  for (long at : kill_tracer::KillPoints(whole.points, kKillPointsPerStep)) {
    const kill_tracer::WritePoint& point = whole.points[static_cast<std::size_t>(at - 1)];
    SCOPED_TRACE("killed at write point " + std::to_string(at) + " of " + std::to_string(whole.points.size()) + ": " +
                 point.call + " " + point.file);
    CopyFolder(saved, dir);
    ASSERT_TRUE(kill_tracer::Run(argv, dir, at).killed);

    ScenarioRun restart = scenario.Run("F2 Esc Esc \"a\"", {"--date", kDate});
    EXPECT_EQ(restart.exitCode, 0) << restart.output;
    EXPECT_EQ(Consistency(dir), "");
    EXPECT_EQ(PartOutputs(dir), std::vector<std::string>{});
    if (!step.repeatable) {
      // The orders may be part-way through the step; their blinds are their own.
      const Snapshot now = Take(dir);
      for (const auto& [number, blinds] : before.blinds) EXPECT_EQ(now.blinds.at(number), blinds) << number;
      EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
      continue;
    }
    // A temporary that a killed step left is the next run's to replace.
    ScenarioRun again = scenario.Run(step.keys, {"--date", kDate});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    step.check(dir, before);
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    if (HasFatalFailure()) return;
  }
}

std::string StepName(const ::testing::TestParamInfo<std::size_t>& info) { return StepTestName(info.param); }

INSTANTIATE_TEST_SUITE_P(Steps, FirmDayKilled, ::testing::Range<std::size_t>(0, TheDay().size()), StepName);

}  // namespace
