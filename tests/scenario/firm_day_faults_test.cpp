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

std::string StepName(const ::testing::TestParamInfo<std::size_t>& info) {
  const std::vector<Step> day = TheDay();
  std::string name;
  for (char c : day[info.param].name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Steps, FirmDayKilled, ::testing::Range<std::size_t>(0, TheDay().size()), StepName);

}  // namespace
