// A window closed (SIGHUP) or a polite kill (SIGTERM) in the middle of a
// run that makes an output: the run is abandoned, the output made before
// stays as it was, no work file is left, and the program ends with 128 + the
// signal. On the demo's 40 orders, whose outputs a whole run made first.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/scenario.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Every file under the folder (hidden temporaries too) with its bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFile(e.path());
  // The logs grow, and every start builds the record order afresh.
  for (const char* name : {"lamelio.log", "lamelio-cmd.log", "zakazky.ind"}) files.erase(name);
  return files;
}

// The names of the files that differ, came or went.
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  std::string names;
  for (const auto& [name, bytes] : after)
    if (!before.count(name) || before.at(name) != bytes) names += " " + name;
  for (const auto& [name, bytes] : before)
    if (!after.count(name)) names += " -" + name;
  return names;
}

struct ClosedRun {
  const char* what;
  const char* wholeRun;  // makes the output the run would replace
  const char* cutRun;    // the same run, closed in the middle
  int exitCode;
};

const ClosedRun kRuns[] = {
    // The combined statement: the installers' and the measurers' parts are
    // joined already when the window closes during the dealers' count.
    {"the combined wage statement", "F4 F8 \"a\" idle \"a\" idle \"a\" idle Esc Esc Esc",
     "F4 F8 \"a\" idle \"a\" idle \"a\" hangup", 129},
    {"the combined wage statement, at its first count", "F4 F8 \"a\" idle \"a\" idle \"a\" idle Esc Esc Esc",
     "F4 F8 \"a\" terminate", 143},
    {"a wage statement", "F4 F2 \"a\" idle Esc Esc Esc", "F4 F2 \"a\" hangup", 129},
    {"the installation plan", "F5 F3 idle Esc Esc Esc", "F5 F3 hangup", 129},
    {"the financial report", "F5 F2 \"a\" idle Esc Esc Esc", "F5 F2 \"a\" terminate", 143},
    // At the number's question Esc asks for a new FAX (the demo's orders
    // not yet ordered would be numbered 3): none is made.
    {"a new FAX", "Esc", "F5 F4 hangup", 129},
};

TEST(ClosedWindow, DuringARunKeepsTheOutputOfBeforeAndEndsTheProgram) {
  for (const ClosedRun& run : kRuns) {
    SCOPED_TRACE(run.what);
    Scenario scenario;
    ASSERT_TRUE(MakeDemo(scenario.dir()));
    InstallSettingsTable(scenario.dir());  // Esc in the main menu ends the program
    const std::vector<std::string> date = {"--date", "1995-03-14"};
    ScenarioRun whole = scenario.Run(run.wholeRun, date);
    ASSERT_EQ(whole.exitCode, 0) << whole.output;
    const auto before = FilesIn(scenario.dir());

    ScenarioRun cut = scenario.Run(run.cutRun, date);
    EXPECT_EQ(cut.exitCode, run.exitCode) << cut.output;
    EXPECT_EQ(Changes(before, FilesIn(scenario.dir())), "");
  }
}

}  // namespace
