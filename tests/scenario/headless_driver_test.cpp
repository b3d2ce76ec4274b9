// The headless driver's own contract: options, the screen file, errors.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "process/process.h"
#include "support/scenario.h"
#include "text/cp852.h"

namespace {

// The comment in the keys stops at the line break, so the Esc after it is still typed; were it
// swallowed, the keys would run out and the exit code would not be 0.
TEST(HeadlessDriver, ScreenFileHasNumberedSnapsAndTheEnd) {
  Scenario scenario;
  ScenarioRun run = scenario.Run("snap F8 snap # a comment\n Esc");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::istringstream lines(run.screenFile);
  std::vector<std::string> headings;
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    if (line.rfind("---", 0) == 0) headings.push_back(line);
  EXPECT_EQ(headings, (std::vector<std::string>{"--- snap 1", "--- snap 2", "--- end"}));
  // Each of the three screens takes 26 lines, its heading and 25 rows, so 78 in all.
  EXPECT_EQ(count, 3u * 26u);
  ASSERT_EQ(run.snaps.size(), 2u);
  // Rows are UTF-8, where a frame character takes several bytes; in CP852 each column is one byte,
  // so size() gives the width.
  for (const auto& row : run.snaps[0]) EXPECT_EQ(cp852::FromUtf8(row).size(), 80u);
}

// idle types no key: the same keys with idle between them give the same run.
TEST(HeadlessDriver, IdleTypesNothingAndTheKeysAfterItGoOn) {
  Scenario scenario;
  ScenarioRun plain = scenario.Run("F8 snap Esc");
  ScenarioRun idle = scenario.Run("idle F8 idle snap idle Esc idle");
  ASSERT_EQ(idle.exitCode, 0) << idle.output;
  // Checked first, since two runs without any snap would also compare equal.
  ASSERT_EQ(idle.snaps.size(), 1u);
  EXPECT_EQ(idle.snaps, plain.snaps);
}

TEST(HeadlessDriver, BadInputEndsWithCode2AndAMessage) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  // 1995 is no leap year, so its 29 February must be refused just as the wrongly written date is.
  const Case cases[] = {
      {{"--keys", "Enter Foo"}, "line 1: unknown key: Foo"},
      {{"--keys", "\"open"}, "no closing quote"},
      {{"--keys", "Esc", "--date", "1995-02-29"}, "--date"},
      {{"--keys", "Esc", "--date", "6.3.1995"}, "--date"},
      {{"--keys", "Esc", "--bogus", "x"}, "unknown option --bogus"},
      {{"--keys", "Esc", "--keys-file", "k"}, "not both"},
      {{"--keys-file", "missing.keys"}, "cannot read the key file"},
      {{"--keys", "Esc", "--log"}, "--log needs a value"},
  };
  Scenario scenario;
  for (const auto& c : cases) {
    // With nullopt the scenario adds no keys of its own, so each case's options alone decide the
    // error.
    ScenarioRun run = scenario.Run(std::nullopt, c.options);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_TRUE(run.screenFile.empty()) << c.message;  // the program never started
  }
}

TEST(HeadlessDriver, PathsAreTakenInsideTheWorkingDirectory) {
  Scenario scenario;
  scenario.WriteFile("menu.keys", "snap Esc\n");
  // Started directly with relative names: menu.keys was written into the scenario's folder, so
  // exit code 0 needs the driver to look for it under --dir.
  ProcessResult result = RunProcess({LAMELIO_HEADLESS, "--dir", scenario.dir().string(), "--keys-file", "menu.keys",
                                     "--screen", "screen.txt", "--log", "log.txt", "--date", "2003-01-05"});
  EXPECT_EQ(result.exitCode, 0);
  std::ifstream screen(scenario.dir() / "screen.txt");
  std::string first;
  std::getline(screen, first);
  EXPECT_EQ(first, "--- snap 1");
  EXPECT_TRUE(std::filesystem::exists(scenario.dir() / "log.txt"));
}

}  // namespace
