// The firm's day with the power cut through the file layer's test seam,
// which forgets every write not yet synced: right after each step ends,
// everything its screens showed done is there (orders, blinds, edits, FAX
// numbers, outputs); cut at points inside the step, every table opens,
// fax.dat never falls behind the orders' FAX numbers (no order goes on two
// FAX sheets), and no order of before the step is lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "scenario/firm_day_steps.h"
#include "support/firm_day.h"
#include "support/scenario.h"

namespace {

using namespace firm_day;

constexpr long kCutsPerStep = 40;  // every operation of most steps

int Counter(const fs::path& dir) { return std::atoi(Bytes(In(dir, "fax.dat")).c_str()); }

// A FAX counter that moved on names a sheet that was sent: every order
// without a FAX number before it carries the new one, so that no later FAX
// sends it again.
void NoOrderLeftForASecondSheet(const fs::path& dir, const Snapshot& before, int was) {
  const int now = Counter(dir);
  if (now == was) return;
  auto orders = Orders(dir);
  for (auto& [number, order] : before.orders) {
    if (std::atoi(order.at("FAX").c_str()) != 0) continue;
    EXPECT_EQ(std::atoi(orders[number]["FAX"].c_str()), now) << "order " << number << " of FAX " << now;
  }
}

class FirmDayCutThroughTheSeam : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FirmDayCutThroughTheSeam, WhatAStepShowedDoneOutlivesACutAndACutInsideItLosesNothingBefore) {
  const std::vector<Step> day = TheDay();
  const Step& step = day[GetParam()];
  Scenario scenario;
  const fs::path dir = scenario.dir();
  CopyFilesBeforeStep(GetParam(), dir);
  const Snapshot before = Take(dir);
  const int counterBefore = Counter(dir);

  ScenarioRun whole = scenario.Run(step.keys, {"--date", kDate, "--power-cut", "end"});
  ASSERT_EQ(whole.exitCode, 0) << whole.output;
  step.check(dir, before);
  EXPECT_EQ(Consistency(dir), "");

  CopyFilesBeforeStep(GetParam(), dir);
  ScenarioRun counted = scenario.Run(step.keys, {"--date", kDate, "--power-cut", "1000000000"});
  ASSERT_EQ(counted.exitCode, 0) << counted.output;
  std::smatch found;
  ASSERT_TRUE(std::regex_search(counted.output, found, std::regex("(\\d+) file operations, no power cut")))
      << counted.output;
  const long operations = std::stol(found[1]);
  for (long i = 1; i <= std::min(kCutsPerStep, operations); ++i) {
    const long at = std::max(1L, operations * i / std::min(kCutsPerStep, operations));
    SCOPED_TRACE("cut before file operation " + std::to_string(at) + " of " + std::to_string(operations));
    CopyFilesBeforeStep(GetParam(), dir);
    ScenarioRun cut = scenario.Run(step.keys, {"--date", kDate, "--power-cut", std::to_string(at)});
    EXPECT_EQ(cut.exitCode, 137) << cut.output;
    ScenarioRun restart = scenario.Run("F2 Esc Esc \"a\"", {"--date", kDate});
    EXPECT_EQ(restart.exitCode, 0) << restart.output;
    EXPECT_EQ(Consistency(dir), "");
    const Snapshot now = Take(dir);
    for (const auto& [number, blinds] : before.orders) EXPECT_EQ(now.orders.count(number), 1u) << "order " << number;
    NoOrderLeftForASecondSheet(dir, before, counterBefore);
    if (HasFatalFailure()) return;
  }
}

// The window closed while a new order is being typed (its first field
// done): the order is saved as leaving it saves it, and on the disk before the program ends, so a
// cut right after the end keeps it.
TEST(ClosedWindowThenPowerCut, TheOrderBeingTypedIsKept) {
  Scenario scenario;
  CopyDemo(scenario.dir());
  const std::size_t before = Orders(scenario.dir()).size();
  ScenarioRun run = scenario.Run("F2 F4 \"Sykora\" Enter hangup \"x\"", {"--date", kDate, "--power-cut", "end"});
  EXPECT_EQ(run.exitCode, 128 + 1) << run.output;
  auto orders = Orders(scenario.dir());
  ASSERT_EQ(orders.size(), before + 1);
  bool typed = false;
  for (const auto& [field, value] : orders[std::to_string(before + 1)])
    typed |= value.find("ykora") != std::string::npos;  // "S" goes to the series, the rest to the symbol
  EXPECT_TRUE(typed);
}

std::string StepName(const ::testing::TestParamInfo<std::size_t>& info) { return StepTestName(info.param); }

INSTANTIATE_TEST_SUITE_P(Steps, FirmDayCutThroughTheSeam, ::testing::Range<std::size_t>(0, TheDay().size()), StepName);

}  // namespace
