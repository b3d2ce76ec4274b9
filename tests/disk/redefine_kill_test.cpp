// The redefinition of a large blinds file killed with SIGKILL at many points,
// each time followed by a start of the real program: every order's chain
// must then hold exactly its own blinds, and the files must be either as
// they were before or as a complete run leaves them.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "config/settings_record.h"
#include "disk/disk_fixture.h"
#include "disk/file_swap.h"
#include "disk/redefine.h"
#include "files/fault_point.h"
#include "process/process.h"
#include "support/reset_state.h"
#include "support/scenario.h"
#include "text/cp852.h"

extern char** environ;

namespace {

using namespace disk_test;

constexpr long kNever = 1L << 40;
long stepsTaken = 0;
long killAtStep = kNever;

void CountStep(const char* /*where*/) {
  if (++stepsTaken == killAtStep) raise(SIGKILL);
}

// Runs the redefinition in a child process in dir, killed at the given step
// (kNever: not at all). The child's exit status, and the steps it took when
// it ran to the end.
int RedefineInChild(const fs::path& dir, long killAt, long* steps = nullptr) {
  fs::path stepFile = dir.parent_path() / "steps";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(90);
    setenv("COMSPEC", LAMELIO_TOOLS_DIR "/lamelio-cmd", 1);
    ResetAllState();
    Settings.ZALU_FOR = "zakazky"_cp;
    stepsTaken = 0;
    killAtStep = killAt;
    InstallFaultHandler(CountStep);
    RedefineDatabase();
    WriteFile(stepFile, std::to_string(stepsTaken));
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (steps) *steps = std::atol(ReadFile(stepFile).c_str());
  return status;
}

// The program started in dir and left at the main menu: its start-up
// finishes or undoes what was cut off.
int StartProgram(const fs::path& dir) {
  ProcessResult r = RunProcess({LAMELIO_HEADLESS, "--dir", dir.string()}, {}, dir.parent_path() / "output");
  return r.exitCode;
}

std::vector<std::string> WorkFilesLeft(const fs::path& dir) {
  std::vector<std::string> left;
  for (const char* name : {"zaluzie.$$$", "zakazky.$$1", "vymena.$$1", "vymena.$$2"})
    if (fs::exists(dir / name)) left.push_back(name);
  return left;
}

class RedefinitionUnderKill : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lamelio-kill-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    root = pattern;
    pristine = root / "pristine";
    fs::create_directory(pristine);
    // 3000 orders with 0 to 4 blinds each (and the entry line), their records
    // scattered through a file that also holds 2000 deleted ones.
    std::mt19937 random(17);
    std::vector<int> lengths;
    int total = 0;
    for (int i = 0; i < 3000; ++i) {
      int n = static_cast<int>(random() % 5);
      lengths.push_back(n);
      total += n;
    }
    std::vector<int> places(static_cast<std::size_t>(total + 2000));
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = static_cast<int>(i + 1);
    std::shuffle(places.begin(), places.end(), random);
    BlindsFile blinds(places.size() + 1);
    std::vector<int> starts;
    std::size_t next = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      std::vector<int> at(places.begin() + static_cast<std::ptrdiff_t>(next),
                          places.begin() + static_cast<std::ptrdiff_t>(next + static_cast<std::size_t>(lengths[i])));
      next += static_cast<std::size_t>(lengths[i]);
      if (!at.empty()) blinds.Chain(static_cast<int>(i + 1), at);
      starts.push_back(at.empty() ? 0 : at.front());
    }
    counts = lengths;
    blinds.Write(pristine / "zaluzie.dat");
    MakeOrders(pristine, starts);
    InstallSettingsTable(pristine);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path Fresh(const std::string& name) {
    fs::path dir = root / name;
    fs::remove_all(dir);
    fs::copy(pristine, dir);
    return dir;
  }

  fs::path root, pristine;
  std::vector<int> counts;
};

TEST_F(RedefinitionUnderKill, EveryOrderKeepsExactlyItsBlindsWhereverTheRunIsKilled) {
  ASSERT_EQ(CheckChains(pristine, counts), "");
  const std::string blindsBefore = ReadFile(pristine / "zaluzie.dat"),
                    ordersBefore = ReadFile(pristine / "zakazky.dbf");

  // A run to the end: what "after" looks like, and how many steps it takes.
  fs::path reference = Fresh("reference");
  long steps = 0;
  int status = RedefineInChild(reference, kNever, &steps);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(CheckChains(reference, counts), "");
  ASSERT_LT(ReadFile(reference / "zaluzie.dat").size(), blindsBefore.size());
  const std::string blindsAfter = ReadFile(reference / "zaluzie.dat"),
                    ordersAfter = ReadFile(reference / "zakazky.dbf");
  ASSERT_GT(steps, 2000);

  // Every step near the start and the end (the files put in place), and
  // steps spread through the walk over the orders.
  std::vector<long> points;
  for (long k = 1; k <= 4; ++k) points.push_back(k);
  for (long k = steps - 6; k <= steps; ++k) points.push_back(k);
  for (long k = 1; k < 20; ++k) points.push_back(steps * k / 20);
  int before = 0, after = 0;
  for (long k : points) {
    SCOPED_TRACE("killed at step " + std::to_string(k) + " of " + std::to_string(steps));
    fs::path dir = Fresh("run");
    status = RedefineInChild(dir, k);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(StartProgram(dir), 125);
    EXPECT_EQ(CheckChains(dir, counts), "");
    EXPECT_EQ(WorkFilesLeft(dir), std::vector<std::string>{});
    std::string blinds = ReadFile(dir / "zaluzie.dat"), orders = ReadFile(dir / "zakazky.dbf");
    bool isBefore = blinds == blindsBefore && orders == ordersBefore;
    bool isAfter = blinds == blindsAfter && orders == ordersAfter;
    EXPECT_TRUE(isBefore || isAfter);
    before += isBefore;
    after += isAfter;
  }
  // Both outcomes were met: the kills fell before and after the commit.
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
}

// The real program under the headless driver, killed from outside at a
// moment of its own during the redefinition; whatever the moment, the next
// start leaves the orders and their blinds whole.
TEST_F(RedefinitionUnderKill, TheRealProgramKilledFromOutside) {
  std::mt19937 random(4);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    fs::path dir = Fresh("outside");
    std::vector<std::string> args = {LAMELIO_HEADLESS, "--dir", dir.string(), "--keys", "F7 F4"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // Wait until the run has begun (its journal is there) or ended, then a
    // little more, up to a few milliseconds, and kill it.
    int status = 0;
    bool ended = false;
    while (!fs::exists(dir / kFileSwapJournal)) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      usleep(200);
    }
    if (!ended) {
      usleep(static_cast<useconds_t>(random() % 8000));
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_EQ(StartProgram(dir), 125);
    EXPECT_EQ(CheckChains(dir, counts), "");
    EXPECT_EQ(WorkFilesLeft(dir), std::vector<std::string>{});
  }
}

}  // namespace
