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
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "files/device_map.h"
#include "process/process.h"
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
  void SetUp() override { ResetDeviceMapState(); }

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

// A name leads nowhere out of the working folder or a drive's folder: the
// command fails with its one line and nothing outside is read or changed.
TEST_F(InterpreterTest, NamesStayInsideTheirFolder) {
  const fs::path drive = scratch.outside() / "drive";
  fs::create_directories(drive / "archiv");
  WriteFile(kDeviceMapFile, "A: = " + drive.string() + "\n");
  WriteFile(scratch.outside() / "victim.txt", "theirs");
  WriteFile("fax.dat", "12");
  fs::create_directory("sub");
  for (const char* line :
       {"del ..\\victim.txt", "del sub\\..\\..\\victim.txt", "copy fax.dat ..\\x", "copy ..\\victim.txt mine.txt",
        "copy fax.dat A:\\..\\..\\x", "copy fax.dat A:..\\x", "copy fax.dat A:\\archiv\\..\\..\\x", "md ..\\d",
        "type ..\\victim.txt", "pkzip ..\\a fax.dat", "pkzip archiv ..\\victim.txt", "zip2exe ..\\a",
        "..\\a.exe -o zaluzie.dat"}) {
    SCOPED_TRACE(line);
    ExpectFails(line);
  }
  std::vector<std::string> outside;
  for (const auto& e : fs::directory_iterator(scratch.outside())) outside.push_back(e.path().filename().string());
  std::sort(outside.begin(), outside.end());
  EXPECT_EQ(outside, (std::vector<std::string>{"drive", "out.log", "victim.txt", "work"}));
  EXPECT_EQ(ReadFile(scratch.outside() / "victim.txt"), "theirs");
  EXPECT_FALSE(fs::exists("mine.txt"));
  EXPECT_EQ(fs::directory_iterator(drive / "archiv"), fs::directory_iterator());
  // Within the folder a name may go down and up again.
  EXPECT_EQ(Run("copy sub\\..\\fax.dat A:\\archiv\\..\\fax.dat").exitCode, 0);
  EXPECT_EQ(ReadFile(drive / "fax.dat"), "12");
}

// DOS device names stand for their devices in any letter case, with any
// extension, in any folder: nul takes what is written and reads as empty;
// every other device is refused in one line with exit code 1. None is ever
// made a file.
TEST_F(InterpreterTest, DeviceNamesAreDevicesNeverFiles) {
  WriteFile("fax.dat", "12");
  fs::create_directory("sub");
  const struct {
    const char* line;
    int exitCode;
  } cases[] = {
      {"copy fax.dat nul", 0},
      {"copy fax.dat NUL.TXT >nul", 0},
      {"copy fax.dat sub\\Nul", 0},
      {"copy fax.dat nul.", 0},
      {"copy nul sub", 0},
      {"type nul", 0},
      {"copy fax.dat con", 1},
      {"copy fax.dat PRN", 1},
      {"copy fax.dat aux.dat", 1},
      {"copy fax.dat lpt1", 1},
      {"copy fax.dat sub\\Lpt3.txt", 1},
      {"copy fax.dat com1", 1},
      {"copy fax.dat clock$", 1},
      {"copy con fax.dat", 1},
      {"type CON", 1},
      {"del nul", 1},
      {"del prn", 1},
      {"md lpt2", 1},
      {"md nul", 1},
      {"pkzip archiv aux", 1},
      {"pkzip nul fax.dat", 1},
      {"zip2exe con", 1},
      {"copy missing.txt nul", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = Run(c.line);
    EXPECT_EQ(o.exitCode, c.exitCode);
    if (c.exitCode == 0) EXPECT_EQ(o.output, "");
    else EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\n'), 1) << o.output;
  }
  // nul adds nothing to a copy, and a copy of it alone is empty.
  EXPECT_EQ(Run("copy nul + fax.dat + NUL joined.txt").exitCode, 0);
  EXPECT_EQ(ReadFile("joined.txt"), "12");
  EXPECT_EQ(Run("copy nul empty.txt").exitCode, 0);
  EXPECT_EQ(ReadFile("empty.txt"), "");

  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(".")) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"./empty.txt", "./fax.dat", "./joined.txt", "./sub"}));
  EXPECT_EQ(ReadFile("fax.dat"), "12");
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

// Whether the folder's file system can make unnamed temporaries.
bool UnnamedTemporariesWork(const fs::path& folder) {
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// Whether the process has a regular file of that size open (the files it
// inherited are of other sizes).
bool HasOpenFileOfSize(pid_t pid, off_t size) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    struct stat st {};
    if (stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size) return true;
  }
  return false;
}

// A copy killed while it writes leaves the old target whole and no temporary:
// SIGTERM, SIGHUP and SIGINT remove a named one, and SIGKILL finds an unnamed
// one where the file system has them. The source is a pipe, so the copy is
// held midway for as long as the test wants.
TEST_F(InterpreterTest, KilledCopyLeavesTheOldTargetAndNoTemporary) {
  struct Case {
    int signal;
    bool namedTemporary;
  };
  const Case cases[] = {{SIGKILL, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, false},
                        {SIGTERM, true},  {SIGHUP, true},   {SIGINT, true}};
  const bool unnamedWork = UnnamedTemporariesWork(".");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.namedTemporary ? ", named temporary" : ""));
    if (!c.namedTemporary && !unnamedWork) {
      std::cerr << "unnamed temporaries are not offered here; only the named ones are tried\n";
      continue;
    }
    WriteFile("orders.dbf", "old table");
    ASSERT_EQ(mkfifo("incoming", 0600), 0);
    std::vector<std::string> argv = {kInterpreter, "/C", "copy incoming orders.dbf >nul"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    if (c.namedTemporary) env.emplace_back("LAMELIO_CMD_NAMED_TEMPORARY=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The signals act as they do by default, whatever the test runner ignores.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, args[0], nullptr, &attr, args.data(), envp.data()), 0);
    posix_spawnattr_destroy(&attr);
    // A case that stops early still ends its copy.
    struct EndsChild {
      pid_t pid;
      ~EndsChild() {
        if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
      }
    } endsChild{pid};

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int pipeFd = -1;
    while (pipeFd < 0 && std::chrono::steady_clock::now() < deadline) {
      pipeFd = open("incoming", O_WRONLY | O_NONBLOCK);  // succeeds once the copy reads
      if (pipeFd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(pipeFd, 0);
    const std::string part(1000, 'n');
    ASSERT_EQ(write(pipeFd, part.data(), part.size()), static_cast<ssize_t>(part.size()));

    // Wait until the part has reached the temporary.
    const off_t written = static_cast<off_t>(part.size());
    while (!HasOpenFileOfSize(pid, written) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(HasOpenFileOfSize(pid, written));
    bool namedWhileWriting = false;
    for (const auto& e : fs::directory_iterator(".")) namedWhileWriting |= e.path().filename().string().starts_with(".");
    EXPECT_EQ(namedWhileWriting, c.namedTemporary);

    kill(pid, c.signal);
    int status = 0;
    waitpid(pid, &status, 0);
    endsChild.pid = 0;  // reaped: nothing to end
    close(pipeFd);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(ReadFile("orders.dbf"), "old table");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"incoming", "orders.dbf"}));
    fs::remove("incoming");
  }
}

// A copy killed by SIGKILL while its temporary had a name leaves it; the
// next copy into that folder removes the temporaries of interpreters that
// are gone, and nothing else.
TEST_F(InterpreterTest, ACopyRemovesTheTemporariesOfKilledCopies) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string left = ".lamelio-cmd-" + std::to_string(gone) + "-k1ll3d";
  const std::string live = ".lamelio-cmd-" + std::to_string(getpid()) + "-w0rk1n";
  for (const std::string& name : {left, live, std::string(".lamelio-cmd-x9y8z7"), std::string(".hidden")})
    WriteFile(name, "part of a copy");
  WriteFile("a.txt", "first\n");
  EXPECT_EQ(Run("copy a.txt b.txt").exitCode, 0);
  EXPECT_EQ(ReadFile("b.txt"), "first\n");
  EXPECT_FALSE(fs::exists(left));
  for (const std::string& name : {live, std::string(".lamelio-cmd-x9y8z7"), std::string(".hidden")})
    EXPECT_TRUE(fs::exists(name)) << name;
}

// Both ways of making the temporary give the same target, with its permissions.
TEST_F(InterpreterTest, NamedAndUnnamedTemporariesGiveTheSameCopy) {
  WriteFile("a.txt", std::string(300000, 'a'));
  WriteFile("b.txt", "old");
  chmod("b.txt", 0640);
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    if (named) setenv("LAMELIO_CMD_NAMED_TEMPORARY", "1", 1);
    EXPECT_EQ(Run("copy a.txt + a.txt b.txt").exitCode, 0);
    unsetenv("LAMELIO_CMD_NAMED_TEMPORARY");
    EXPECT_EQ(ReadFile("b.txt"), std::string(600000, 'a'));
    struct stat st {};
    ASSERT_EQ(stat("b.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    WriteFile("b.txt", "old");
  }
  size_t count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(".")) ++count;
  EXPECT_EQ(count, 2u);
}

// A copy onto a full disk fails, keeps the old target and leaves no temporary.
// The disk is a 1 MB tmpfs in a mount namespace of the test's own, so nothing
// stays mounted whatever happens.
TEST_F(InterpreterTest, CopyOntoAFullDiskKeepsTheOldTargetAndLeavesNothing) {
  auto inOwnMounts = [](const std::string& script) {
    return RunProcess({"unshare", "-m", "--propagation", "private", "sh", "-c", script}).exitCode;
  };
  if (inOwnMounts("mount -t tmpfs -o size=1m none /mnt") != 0)
    GTEST_SKIP() << "no mount namespace with a tmpfs can be made here (needs root and unshare)";
  WriteFile("big.dbf", std::string(2000000, 'x'));
  fs::create_directory("small");
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    std::string script = "mount -t tmpfs -o size=1m none small && printf old > small/orders.dbf && " +
                         std::string(named ? "LAMELIO_CMD_NAMED_TEMPORARY=1 " : "") + "'" + kInterpreter +
                         "' /C 'copy big.dbf small\\orders.dbf' 2>err; echo $? > rc; ls -A small > left; "
                         "cat small/orders.dbf > kept";
    ASSERT_EQ(inOwnMounts(script), 0);
    EXPECT_EQ(ReadFile("rc"), "1\n");
    EXPECT_NE(ReadFile("err").find("No space left on device"), std::string::npos) << ReadFile("err");
    EXPECT_EQ(ReadFile("left"), "orders.dbf\n");
    EXPECT_EQ(ReadFile("kept"), "old");
  }
}

// A name with line ends or other control bytes is written escaped, so each
// message stays one line in the log.
TEST_F(InterpreterTest, ControlBytesInNamesAreEscapedInMessages) {
  WriteFile(kDeviceMapFile, "A: = /media/floppy\nnonsense line\n");
  const struct {
    std::string line;
    std::string shown;
    int lines;
  } cases[] = {
      {"del x\ny.txt", "del x\\x0Ay.txt: ", 1},
      {"type a\rb\x1b[2J", "type a\\x0Db\\x1B[2J: ", 1},
      {"copy m\x7f.txt t.txt", "copy m\\x7F.txt: ", 1},
      {std::string("bad\tcommand\x01"), "bad command or file name: bad", 1},
      {"md B:\\x\ny", "no such drive: B:\\x\\x0Ay", 2},  // and the map's problem on a line of its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Outcome o = Run(c.line);
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.output.find(c.shown), std::string::npos) << o.output;
    EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\n'), c.lines) << o.output;
    for (char ch : o.output) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << o.output;
  }
}

}  // namespace
