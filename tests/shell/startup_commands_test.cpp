// Start-up housekeeping: the real program, with no COMSPEC, uses the
// interpreter beside it and removes the filter of the previous run.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "process/process.h"
#include "support/scenario.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(StartupCommands, EveryStartDropsTheFilter) {
  ScratchFolder scratch;
  const char* comspec = getenv("COMSPEC");
  std::optional<std::string> saved = comspec ? std::optional<std::string>(comspec) : std::nullopt;
  unsetenv("COMSPEC");

  InstallSettingsTable(scratch.work());
  WriteFile("filter.ind", "");
  WriteFile("zaluzie.dat", "blinds");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ProcessResult r = RunProcess({LAMELIO_HEADLESS, "--keys", "Esc"}, {}, scratch.outside() / "out.log");
    EXPECT_EQ(r.startError, 0);
    EXPECT_FALSE(fs::exists("filter.ind"));
    EXPECT_EQ(ReadFile("zaluzie.dat"), "blinds");  // only read through
  }
  if (saved) setenv("COMSPEC", saved->c_str(), 1);
}

}  // namespace
