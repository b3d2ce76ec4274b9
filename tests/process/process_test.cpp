// Child processes: the exit code the program acts on is the child's own.
#include "process/process.h"

#include <gtest/gtest.h>

#include <csignal>

#include "support/reset_state.h"

namespace {

class ProcessTest : public ScreenTest {};

// A program started with SIGCHLD ignored (some shells and services do so)
// would otherwise read every child as ended well: a failed print job shown
// as printed.
TEST_F(ProcessTest, AnIgnoredChildSignalStillGivesTheChildsExitCode) {
  struct sigaction before {};
  sigaction(SIGCHLD, nullptr, &before);
  std::signal(SIGCHLD, SIG_IGN);
  ProcessResult failed = RunProcess({"sh", "-c", "exit 3"});
  std::signal(SIGCHLD, SIG_IGN);
  ProcessResult ok = RunProcess({"sh", "-c", "exit 0"});
  sigaction(SIGCHLD, &before, nullptr);
  EXPECT_EQ(failed.startError, 0);
  EXPECT_EQ(failed.exitCode, 3);
  EXPECT_EQ(ok.exitCode, 0);
}

}  // namespace
