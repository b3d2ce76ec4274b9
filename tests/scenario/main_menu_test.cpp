// The main menu through the headless driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "files/folder_lock.h"
#include "support/scenario.h"
#include "support/scratch_folder.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

std::string Times(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

ScreenText MainScreen() {
  const std::string legend = " F1-Help F2-Zakázka F3-Číselníky F4-Mzdy F5-Zostavy F6-Option F7-Disk_op ";
  const std::string credit = cp852::ToUtf8(CreditText());
  const int creditLength = static_cast<int>(CreditText().size());
  // 79 copies of the title through a 72 x 20 inset, scrolled up once.
  std::string backdrop = Times(" Lamelio evidencia ", 79).substr(72) + std::string(11, ' ');

  ScreenText screen;
  screen[0] = "┌──" + legend + "───┐";
  screen[1] = screen[22] = "│" + std::string(78, ' ') + "│";
  for (std::size_t row = 2; row <= 21; ++row) screen[row] = "│   " + backdrop.substr((row - 2) * 72, 72) + "   │";
  screen[23] = "└" + Times("─", 76 - creditLength) + credit + "──┘";
  screen[24] = std::string(80, ' ');
  return screen;
}

ScreenText Banner() {
  ScreenText screen;
  screen.fill(std::string(80, ' '));
  std::string line = "   Lamelio 4.1 " + cp852::ToUtf8(BannerCreditText()) + "1995.";
  screen[1] = line + std::string(80 - cp852::FromUtf8(line).size(), ' ');
  return screen;
}

TEST(MainMenu, StartsOnTheMainScreenAndEscEndsWithTheBanner) {
  Scenario scenario;
  ScenarioRun run = scenario.Run("snap Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(run.snaps[0], MainScreen());
  ASSERT_TRUE(run.end);
  EXPECT_EQ(*run.end, Banner());
  EXPECT_EQ(run.output, "");
  // The legend in columns 4 to 76 of row 1, the credit's last character in column 77 of row 24.
  std::string top = cp852::FromUtf8(run.snaps[0][0]), bottom = cp852::FromUtf8(run.snaps[0][23]);
  EXPECT_EQ(top.substr(2, 4), "\xC4 F1");
  EXPECT_EQ(top.substr(73, 4), "op \xC4");
  std::size_t credit = CreditText().size();
  EXPECT_EQ(bottom.substr(77 - credit, credit + 1), CreditText().str() + "\xC4");
}

TEST(MainMenu, ExtendedKeysRedrawAndPlainKeysChangeNothing) {
  Scenario scenario;
  ScenarioRun run = scenario.Run("F8 snap F10 snap Up snap PgDn snap S-F7 snap C-Left snap \"x\" snap \"5\" snap "
                                 "Enter snap C-a snap Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 10u);
  for (std::size_t i = 0; i < run.snaps.size(); ++i) EXPECT_EQ(run.snaps[i], MainScreen()) << "snap " << i + 1;
  EXPECT_EQ(run.end, Banner());
}

TEST(MainMenu, KeysRunningOutEndTheRunWith125AndTheLastScreen) {
  Scenario scenario;
  ScenarioRun run = scenario.Run("F8 \"q\"");
  EXPECT_EQ(run.exitCode, 125) << run.output;
  EXPECT_TRUE(run.snaps.empty());
  EXPECT_EQ(run.end, MainScreen());

  ScenarioRun none = scenario.Run(std::nullopt);
  EXPECT_EQ(none.exitCode, 125) << none.output;
  EXPECT_EQ(none.end, MainScreen());
}

TEST(MainMenu, TheLogHasTheStartUpCommandsAndNoDelay) {
  Scenario scenario;
  ScenarioRun run = scenario.Run("F8 Down \"a\" Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_FALSE(run.log.empty());
  EXPECT_NE(run.log[0].find(" /C type zaluzie.dat > nul"), std::string::npos) << run.log[0];
  // Only child processes, all before the first key: the menu itself never waits on the clock.
  for (const auto& line : run.log) EXPECT_EQ(line.rfind("@0 child ", 0), 0u) << line;
}

// A journal of the file swap that cannot be read is named once on the
// message line, left as it is, and the program starts.
TEST(MainMenu, AJournalThatCannotBeReadIsNamedAndTheStartGoesOn) {
  const std::string longName = "." + std::string(4996, 'a') + ".$$$";
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "a folder" : "a committed journal naming a work file of 5,000 characters");
    Scenario scenario;
    const std::filesystem::path journal = scenario.dir() / "vymena.$$2";
    const std::string text = "lamelio file swap\ncommitted\n" + longName + '\0' + "zaluzie.dat" + '\0' + "end\n";
    if (folder) std::filesystem::create_directory(journal);
    else scenario.WriteFile("vymena.$$2", text);
    ScenarioRun run = scenario.Run("snap Enter snap Esc");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.snaps.size(), 2u);
    EXPECT_EQ(run.snaps[0][24], " Subor vymena.$$2 je neplatny, subory ostali bez zmeny." + std::string(25, ' '));
    EXPECT_EQ(run.snaps[1], MainScreen());
    EXPECT_EQ(run.end, Banner());
    if (folder) EXPECT_TRUE(std::filesystem::is_directory(journal));
    else EXPECT_EQ(ReadFile(journal), text);
  }
}

}  // namespace

namespace {

// Every file under the folder with its bytes.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// A second program on a folder says so in one line, naming the folder, and
// ends with 1 before it reads or writes anything; once the first is gone,
// the folder is free again. (The test itself holds the lock as the first.)
TEST(MainMenuScenario, ASecondProgramOnTheFolderEndsAtOnce) {
  Scenario scenario;
  const auto before = FilesIn(scenario.dir());
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(scenario.dir());
  ASSERT_TRUE(LockWorkingFolder());
  std::filesystem::current_path(back);

  ScenarioRun second = scenario.Run("Esc");
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.output, FolderInUseText(std::filesystem::canonical(scenario.dir())) + "\n");
  EXPECT_EQ(FilesIn(scenario.dir()), before);

  UnlockWorkingFolder();
  EXPECT_EQ(scenario.Run("Esc").exitCode, 0);
}

}  // namespace
