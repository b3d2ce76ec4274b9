#pragma once
// A firm's day on a copy of the demo installation, step by step through the
// headless driver: the keys of each step and what it must leave, checked by
// the readers of support/firm_day.h and by unzip for archives.

#include <functional>
#include <string>
#include <vector>

#include "harness/scripted_terminal.h"
#include "support/firm_day.h"

namespace firm_day {

// One step of the day: the keys (from the start to the end of the program,
// the exit question answered) and what must hold after it, given the state
// before it.
struct Step {
  std::string name;
  std::string keys;
  bool repeatable;  // run again after a run cut off, it gives the result of one whole run
  std::function<void(const fs::path& dir, const Snapshot& before)> check;
  // What the screens at the step's snaps must show, when it has any.
  std::function<void(const std::vector<ScreenText>& snaps)> screens = nullptr;
};
std::vector<Step> TheDay();
// Step `step`'s name as a test's name: letters and digits, the rest '_'.
std::string StepTestName(std::size_t step);

// The files as they stand before step `step` of TheDay() (0: the demo as
// copied into a fresh working folder): made once for all the test
// processes of this build, kept beside the test program, each step's folder
// the one before it with the step run. A rebuilt program or another demo
// starts them afresh.
fs::path FilesBeforeStep(std::size_t step);
// Those files copied into dir (over what is there).
void CopyFilesBeforeStep(std::size_t step, const fs::path& dir);

// The wage statement lines the orders give, computed here from dbfread's
// values and the code list: each person's line and the total line.
// With a dealer's code, over that dealer's orders only (as a filter on
// DEALER leaves them).
std::vector<std::string> ExpectedWageLines(const fs::path& dir, const std::string& role, int onlyDealer = 0);

}  // namespace firm_day
