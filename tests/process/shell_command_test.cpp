/*
 * Checks how command lines reach the program named in COMSPEC and what comes back to the caller.
 * RunShellCommand leaves its result in LastOsError and, when the interpreter cannot be started, in
 * a message that waits for a key, so the tests read both. The fixture queues a single key and puts
 * COMSPEC back afterwards, because the environment is shared by the whole process. The last test
 * looks up files with FileExists, which reports through the same LastOsError.
 */
#include "process/shell_command.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/device_map.h"
#include "process/process.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// A key is waiting throughout; the messages shown while the program waited
// for it are recorded.
class ShellCommandTest : public ScreenTest {
 protected:
  void SetUp() override {
    const char* comspec = getenv("COMSPEC");
    // The value is copied because later setenv calls may invalidate the pointer that getenv
    // returned.
    if (comspec) savedComspec = comspec;
    ScreenTest::SetUp();
    PushKeys("Esc");
  }
  void TearDown() override {
    ScreenTest::TearDown();
    if (savedComspec) setenv("COMSPEC", savedComspec->c_str(), 1);
    else unsetenv("COMSPEC");
  }
  // An empty list means that the program never stopped to wait for a key, so this also serves to
  // prove that no message was shown.
  bool MessageWhileWaiting() { return !terminal().messagesAtWaits().empty(); }
  void UseInterpreter(const std::string& path) { setenv("COMSPEC", path.c_str(), 1); }

  ScratchFolder scratch;
  // Empty when COMSPEC was not set at all, which TearDown restores with unsetenv rather than with
  // an empty value.
  std::optional<std::string> savedComspec;
};

TEST_F(ShellCommandTest, MissingInterpreterShowsErrorTwoAndLeavesTheKey) {
  UseInterpreter((scratch.outside() / "no-such-interpreter").string());
  RunShellCommand("del filter.ind"_cp);
  EXPECT_EQ(LastOsError, 2);
  ASSERT_TRUE(MessageWhileWaiting());
  EXPECT_EQ(terminal().messagesAtWaits().back(), "  Chyba 2");
  EXPECT_EQ(terminal().keysLeft(), 1u);  // the key is left for the caller
}

TEST_F(ShellCommandTest, WithoutComspecTheProjectsInterpreterBesideTheProgram) {
  // An unset and an empty COMSPEC must both lead to the fallback, so each is tried.
  unsetenv("COMSPEC");
  EXPECT_EQ(ShellInterpreter(), ProgramFolder() / "lamelio-cmd");
  setenv("COMSPEC", "", 1);
  EXPECT_EQ(ShellInterpreter(), ProgramFolder() / "lamelio-cmd");
}

TEST_F(ShellCommandTest, InterpreterGetsSlashCAndTheLineAsTwoArguments) {
  // A stand-in interpreter that writes down the arguments it was given.
  fs::path recorder = scratch.outside() / "recorder";
  fs::path record = scratch.outside() / "args";
  // The brackets mark where each argument begins and ends, so a line split at its spaces would
  // show as several pairs.
  WriteFile(recorder, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + record.string() + "'\n");
  chmod(recorder.c_str(), 0755);
  UseInterpreter(recorder.string());
  // A Unix shell would act on the semicolon, $(c), the backticks and the redirection, and would
  // merge the double space; the record must show them all untouched.
  RunShellCommand("copy a;b $(c) `d`  e >nul"_cp);
  EXPECT_EQ(LastOsError, 0);
  EXPECT_EQ(ReadFile(record), "[/C][copy a;b $(c) `d`  e >nul]");
  EXPECT_FALSE(MessageWhileWaiting());
}

TEST_F(ShellCommandTest, CommandsRunAndTheirComplaintsGoToTheLog) {
  UseInterpreter(std::string(LAMELIO_TOOLS_DIR) + "/lamelio-cmd");
  WriteFile("zaluzie.dat", "blinds");
  RunShellCommand("copy zaluzie.dat zaluzie.$$$ >nul"_cp);
  EXPECT_EQ(ReadFile("zaluzie.$$$"), "blinds");
  RunShellCommand("type zaluzie.dat > nul"_cp);
  EXPECT_FALSE(fs::exists(kShellLogFile));  // nothing to say, no log

  RunShellCommand("del missing.ind"_cp);
  EXPECT_EQ(LastOsError, 0);  // a command failing inside the interpreter goes unnoticed
  EXPECT_FALSE(MessageWhileWaiting());
  EXPECT_NE(ReadFile(kShellLogFile).find("missing.ind"), std::string::npos);
  RunShellCommand("type zaluzie.dat"_cp);
  EXPECT_NE(ReadFile(kShellLogFile).find("blinds"), std::string::npos);  // appended, never on screen
}

// A log that cannot be appended to costs the output only: commands still run
// and no error is shown.
TEST_F(ShellCommandTest, LogThatIsAFolderDiscardsTheOutput) {
  UseInterpreter(std::string(LAMELIO_TOOLS_DIR) + "/lamelio-cmd");
  // A folder under the log's name makes opening it for appending fail, even for a user with full
  // rights.
  fs::create_directory(kShellLogFile);
  WriteFile("zaluzie.dat", "blinds");
  RunShellCommand("copy zaluzie.dat zaluzie.$$$"_cp);
  RunShellCommand("del missing.ind"_cp);
  EXPECT_EQ(LastOsError, 0);
  EXPECT_FALSE(MessageWhileWaiting());
  EXPECT_EQ(ReadFile("zaluzie.$$$"), "blinds");
  EXPECT_TRUE(fs::is_empty(kShellLogFile));
}

TEST_F(ShellCommandTest, FileExistsFindsOnlyNormalFiles) {
  WriteFile("filter.ind", "");
  WriteFile("orders.dbf", "data");
  WriteFile(".hidden", "data");
  fs::create_directory("zostavy");
  // Opening a pipe for reading normally blocks until a writer comes, so a lookup that simply
  // opened it could hang here.
  mkfifo("pipe", 0600);
  struct Case {
    const char* name;
    bool mode0, mode1;
  };
  // Mode 0 accepts an empty file while mode 1 also wants content: filter.ind has 0 bytes and gives
  // true, false; orders.dbf has 4 and gives true, true. Letter case does not matter in either
  // mode.
  const Case cases[] = {
      {"filter.ind", true, false}, {"FILTER.IND", true, false}, {"orders.dbf", true, true},
      {"Orders.DBF", true, true},  {"zostavy", false, false},   {".hidden", false, false},
      {"pipe", false, false},      {"missing", false, false},   {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(ShortString::FromBytes(c.name), 0), c.mode0);
    EXPECT_EQ(FileExists(ShortString::FromBytes(c.name), 1), c.mode1);
  }
  EXPECT_TRUE(FileExists("orders.dbf"_cp, 0));
  EXPECT_EQ(LastOsError, 0);
  EXPECT_FALSE(FileExists("missing"_cp, 0));
  EXPECT_NE(LastOsError, 0);
  EXPECT_FALSE(FileExists("nowhere\\orders.dbf"_cp, 0));
  EXPECT_EQ(LastOsError, 3);  // the folder is missing
  EXPECT_FALSE(FileExists("A:\\orders.dbf"_cp, 0));  // no drive without a device map
}

}  // namespace
