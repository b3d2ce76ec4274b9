// A firm's day on a copy of the demo installation, one program run a step,
// the files checked after each step by readers of their own.
#include <gtest/gtest.h>

#include "scenario/firm_day_steps.h"
#include "support/firm_day.h"
#include "support/scenario.h"

namespace {

using namespace firm_day;

TEST(FirmDay, EveryStepLeavesTheFilesAsTheFirmExpects) {
  Scenario scenario;
  CopyDemo(scenario.dir());
  for (const Step& step : TheDay()) {
    SCOPED_TRACE(step.name);
    Snapshot before = Take(scenario.dir());
    ScenarioRun run = scenario.Run(step.keys, {"--date", kDate});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.screenFile;
    step.check(scenario.dir(), before);
    if (step.screens) step.screens(run.snaps);
    EXPECT_EQ(Consistency(scenario.dir()), "");
    EXPECT_EQ(Temporaries(scenario.dir()), std::vector<std::string>{});
    if (HasFatalFailure()) return;
  }
}

}  // namespace
