// A firm's day on a copy of the demo installation, one program run a step,
// the files checked after each step by readers of their own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "scenario/firm_day_steps.h"
#include "support/firm_day.h"
#include "support/scenario.h"

namespace {

using namespace firm_day;

void RunTheDay(Scenario& scenario) {
  for (const Step& step : TheDay()) {
    SCOPED_TRACE(step.name);
    Snapshot before = Take(scenario.dir());
    ScenarioRun run = scenario.Run(step.keys, {"--date", kDate});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.screenFile;
    step.check(scenario.dir(), before);
    if (step.screens) step.screens(run.snaps);
    EXPECT_EQ(Consistency(scenario.dir()), "");
    EXPECT_EQ(Temporaries(scenario.dir()), std::vector<std::string>{});
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(FirmDay, EveryStepLeavesTheFilesAsTheFirmExpects) {
  Scenario scenario;
  CopyDemo(scenario.dir());
  RunTheDay(scenario);
}

// The folder as the old DOS machine leaves it: the day's work finds every
// file under its upper-case name and writes it there, never a second copy
// beside it in another letter case.
TEST(FirmDay, ADosFolderMovedOverDoesTheSameDay) {
  Scenario scenario;
  CopyDemo(scenario.dir());
  MakeDosFolder(scenario.dir());
  RunTheDay(scenario);
  EXPECT_EQ(CaseTwins(scenario.dir()), "");
  for (const char* name : {"ZAKAZKY.DBF", "ZALUZIE.DAT", "FAX.DAT", "OPTION.DBF", "DEALER", "MZDY", "FAXY", "ZOSTAVY"})
    EXPECT_TRUE(fs::exists(scenario.dir() / name)) << name;
  // And the installation check finds the folder sound after the day.
  const std::string check =
      std::string("'") + LAMELIO_TOOLS_DIR + "/lamelio-check' '" + scenario.dir().string() + "' >/dev/null";
  EXPECT_EQ(std::system(check.c_str()), 0) << check;
}

}  // namespace
