#include "terminal/fatal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/scripted_terminal.h"
#include "terminal/console.h"

namespace {

class FatalPathDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove(screenPath_); }
  void TearDown() override { std::filesystem::remove(screenPath_); }

  // In the dying process: a scripted terminal whose screen goes to a file,
  // and stdout joined to stderr so that the death test sees the report.
  void InstallScriptedTerminal() {
    static std::ofstream screen;
    static ScriptedTerminal terminal;
    screen.open(screenPath_);
    terminal.setScreenOutput(&screen);
    InstallTerminal(&terminal);
    dup2(2, 1);
  }
  std::string ScreenFile() const {
    std::ifstream in(screenPath_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path screenPath_ =
      std::filesystem::temp_directory_path() / ("lamelio-fatal-" + std::to_string(getpid()) + ".txt");
};

TEST_F(FatalPathDeathTest, RuntimeErrorReportsTheDosErrorAndExitsWithIt) {
  EXPECT_EXIT(
      {
        InstallScriptedTerminal();
        RuntimeError(5);
      },
      ::testing::ExitedWithCode(5), "^Runtime error 5\n$");
  // The terminal was given back first: the last screen is written.
  EXPECT_EQ(ScreenFile().rfind("--- end\n", 0), 0u);
}

TEST_F(FatalPathDeathTest, EndProgramLeavesTheLastScreenOnce) {
  EXPECT_EXIT(
      {
        InstallScriptedTerminal();
        EndProgram(0);
      },
      ::testing::ExitedWithCode(0), "^$");
  std::string file = ScreenFile();
  EXPECT_EQ(file.rfind("--- end\n", 0), 0u);
  EXPECT_EQ(file.find("---", 1), std::string::npos);
}

TEST_F(FatalPathDeathTest, EndWithMessagePrintsItsLine) {
  EXPECT_EXIT(
      {
        InstallScriptedTerminal();
        EndWithMessage("Subor bud nejestvuje, alebo nieje spravna cesta.", 0);
      },
      ::testing::ExitedWithCode(0), "^Subor bud nejestvuje, alebo nieje spravna cesta.\n$");
  EXPECT_EQ(ScreenFile().rfind("--- end\n", 0), 0u);
}

}  // namespace
