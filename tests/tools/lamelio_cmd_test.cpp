// The command interpreter on real files in a temporary working directory.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_map.h"
#include "platform/process.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kInterpreter = std::string(LAMELIO_TOOLS_DIR) + "/lamelio-cmd";

struct Outcome {
  int exitCode = 0;
  std::string output;  // standard output and error together
};

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDeviceMap(); }

  Outcome Run(const std::string& line) {
    fs::path log = scratch.outside() / "out.log";
    fs::remove(log);
    ProcessResult r = RunProcess({kInterpreter, "/C", line}, {}, log);
    EXPECT_EQ(r.startError, 0) << line;
    return {r.exitCode, ReadFile(log)};
  }
  // A failure: a non-zero exit and exactly one line of explanation.
  void ExpectFails(const std::string& line) {
    Outcome o = Run(line);
    EXPECT_NE(o.exitCode, 0) << line;
    EXPECT_FALSE(o.output.empty()) << line;
    EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << line << ": " << o.output;
  }

  ScratchFolder scratch;
};

TEST_F(InterpreterTest, CopyMakesAndReplacesTheTarget) {
  WriteFile("a.txt", "first\n");
  WriteFile("b.txt", "second\n");
  EXPECT_EQ(Run("copy a.txt c.txt").exitCode, 0);
  EXPECT_EQ(ReadFile("c.txt"), "first\n");

  WriteFile("big.dbf", std::string(200000, 'x'));
  chmod("big.dbf", 0640);
  EXPECT_EQ(Run("copy b.txt big.dbf >nul").exitCode, 0);
  EXPECT_EQ(ReadFile("big.dbf"), "second\n");
  struct stat st {};
  ASSERT_EQ(stat("big.dbf", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its permissions

  // The target may be one of the sources: a + b into a appends.
  EXPECT_EQ(Run("copy a.txt + b.txt a.txt").exitCode, 0);
  EXPECT_EQ(ReadFile("a.txt"), "first\nsecond\n");
  // Nothing but the files themselves is left in the folder.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "big.dbf", "c.txt"}));
}

TEST_F(InterpreterTest, CopyWithPlusJoinsTheSourcesByteForByte) {
  fs::create_directory("mzdy");
  std::string a = "page one\r\n\x0c";
  std::string b = std::string("page two\r\n\x1a tail", 16);  // a Ctrl+Z is data like any other
  WriteFile("mzdy.$$$", a);
  WriteFile("mzdy/mzdy.tx1", b);
  EXPECT_EQ(Run("copy mzdy.$$$ + mzdy\\mzdy.tx1 mzdy\\mzdy.tx2 >nul").exitCode, 0);
  EXPECT_EQ(ReadFile("mzdy/mzdy.tx2"), a + b);
  EXPECT_EQ(Run("copy mzdy.$$$+mzdy\\mzdy.tx1+mzdy.$$$ three").exitCode, 0);
  EXPECT_EQ(ReadFile("three"), a + b + a);
}

TEST_F(InterpreterTest, NamesMatchWhateverTheCase) {
  fs::create_directory("Zostavy");
  WriteFile("Zaluzie.DAT", "blinds");
  WriteFile("OLD.IND", "old");
  EXPECT_EQ(Run("copy zaluzie.dat zostavy\\New.Txt").exitCode, 0);
  EXPECT_EQ(ReadFile("Zostavy/New.Txt"), "blinds");  // a new file keeps the name as written
  EXPECT_EQ(Run("copy ZALUZIE.dat old.ind").exitCode, 0);
  EXPECT_EQ(ReadFile("OLD.IND"), "blinds");  // an existing one is replaced, not doubled
  EXPECT_FALSE(fs::exists("old.ind") && !fs::equivalent("old.ind", "OLD.IND"));
  EXPECT_EQ(Run("TYPE zaluzie.DAT > NUL").exitCode, 0);
  EXPECT_EQ(Run("Del Old.Ind").exitCode, 0);
  EXPECT_FALSE(fs::exists("OLD.IND"));
}

TEST_F(InterpreterTest, OutputGoesToNulOnlyWhenAsked) {
  WriteFile("zaluzie.dat", "contents");
  EXPECT_EQ(Run("type zaluzie.dat").output, "contents");
  for (const char* line : {"type zaluzie.dat >nul", "type zaluzie.dat > nul", "type zaluzie.dat>nul"}) {
    Outcome o = Run(line);
    EXPECT_EQ(o.exitCode, 0) << line;
    EXPECT_EQ(o.output, "") << line;
  }
  EXPECT_EQ(Run("copy zaluzie.dat x.dbf>nul").exitCode, 0);
  EXPECT_EQ(ReadFile("x.dbf"), "contents");
}

TEST_F(InterpreterTest, DelAndMd) {
  WriteFile("filter.ind", "");
  EXPECT_EQ(Run("del filter.ind >nul").exitCode, 0);
  EXPECT_FALSE(fs::exists("filter.ind"));
  ExpectFails("del filter.ind");  // no longer there

  fs::create_directory(scratch.outside() / "floppy");
  WriteFile(kDeviceMapFile, "A: = " + (scratch.outside() / "floppy").string() + "\n");
  EXPECT_EQ(Run("md A:\\archiv").exitCode, 0);
  EXPECT_TRUE(fs::is_directory(scratch.outside() / "floppy" / "archiv"));
  WriteFile(scratch.outside() / "floppy" / "archiv" / "keep", "k");
  EXPECT_EQ(Run("md a:\\ARCHIV").exitCode, 0);  // there already: nothing changes
  EXPECT_TRUE(fs::exists(scratch.outside() / "floppy" / "archiv" / "keep"));
  ExpectFails("md B:\\archiv");  // an unmapped drive
  ExpectFails("del archiv");
  fs::create_directory("folder");
  ExpectFails("del folder");  // del removes files, never folders
  EXPECT_TRUE(fs::is_directory("folder"));
}

TEST_F(InterpreterTest, FailuresSayWhatAndChangeNothing) {
  WriteFile("a.txt", "a");
  WriteFile("t.txt", "old");
  for (const char* line : {"format c:", "copy missing.txt t.txt", "copy a.txt + missing.txt t.txt",
                           "copy a.txt nowhere\\t.txt", "copy a.txt", "copy a.txt + t.txt", "type missing.txt",
                           "type a.txt > other.txt", "del *.txt", "copy a.txt /b t.txt", "type"}) {
    SCOPED_TRACE(line);
    ExpectFails(line);
  }
  EXPECT_EQ(ReadFile("t.txt"), "old");
  EXPECT_EQ(ReadFile("a.txt"), "a");
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_FALSE(fs::exists("other.txt"));
  size_t count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(".")) ++count;
  EXPECT_EQ(count, 2u);  // no temporary left behind

  ProcessResult bare = RunProcess({kInterpreter, "copy", "a.txt", "b.txt"});
  EXPECT_NE(bare.exitCode, 0);  // without /C nothing is done
  EXPECT_FALSE(fs::exists("b.txt"));
}

// Whatever a name looks like, the interpreter never runs it.
TEST_F(InterpreterTest, NamesNeverRunAnything) {
  WriteFile("a.txt", "a");
  struct Case {
    const char* line;
    const char* literalFile;  // the name as a file, when the line is a sound command
  };
  const Case cases[] = {
      {"del a;touch x", nullptr},
      {"type $(touch x)", nullptr},
      {"type `touch x`", nullptr},
      {"type a.txt | touch x", nullptr},
      {"type a.txt && touch x", nullptr},
      {"copy a.txt b;touch${IFS}x", "b;touch${IFS}x"},
      {"copy a.txt $(touch${IFS}x)", "$(touch${IFS}x)"},
      {"copy a.txt `touch${IFS}x`", "`touch${IFS}x`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = Run(c.line);
    if (c.literalFile) {
      EXPECT_EQ(o.exitCode, 0);
      EXPECT_EQ(ReadFile(c.literalFile), "a");
    } else {
      EXPECT_NE(o.exitCode, 0);
    }
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(fs::exists(scratch.outside() / "x"));
  }
}

// A copy killed while it writes leaves the old target whole. The source is a
// pipe, so the copy is held midway for as long as the test wants.
TEST_F(InterpreterTest, KilledCopyLeavesTheOldTarget) {
  WriteFile("orders.dbf", "old table");
  ASSERT_EQ(mkfifo("incoming", 0600), 0);
  std::vector<std::string> argv = {kInterpreter, "/C", "copy incoming orders.dbf >nul"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ), 0);

  auto childEnded = [&] {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int pipeFd = -1;
  while (pipeFd < 0 && std::chrono::steady_clock::now() < deadline) {
    pipeFd = open("incoming", O_WRONLY | O_NONBLOCK);  // succeeds once the copy reads
    if (pipeFd < 0) {
      ASSERT_FALSE(childEnded());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_GE(pipeFd, 0);
  const std::string part(1000, 'n');
  ASSERT_EQ(write(pipeFd, part.data(), part.size()), static_cast<ssize_t>(part.size()));

  // Wait until the part has reached the temporary beside the target.
  fs::path temporary;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().filename().string().starts_with(".") && e.is_regular_file() && e.file_size() == part.size()) temporary = e.path();
    if (!temporary.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(temporary.empty());
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(pipeFd);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile("orders.dbf"), "old table");
}

}  // namespace
