// The demo installation archives to its folder disketa, mapped as drive A:.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/scenario.h"
#include "support/scratch_folder.h"

namespace {

TEST(DemoDrive, ArchivesToTheFolderMappedAsDriveA) {
  Scenario scenario;
  scenario.WriteFile("lamelio.map", "A: = disketa\n");  // mapped before the demo: still one entry
  ASSERT_TRUE(MakeDemo(scenario.dir()));
  EXPECT_FALSE(MakeDemo(scenario.dir())) << "the demo's own orders are never built over";
  std::string map = ReadFile(scenario.dir() / "lamelio.map");
  EXPECT_NE(map.find("A: = disketa\n"), std::string::npos) << map;
  EXPECT_EQ(map.find("A: = disketa\n"), map.rfind("A: = disketa\n"));
  // Until the demo has orders of its own, it archives a blinds file and an
  // orders table put in its place.
  if (!std::filesystem::exists(scenario.dir() / "zaluzie.dat"))
    scenario.WriteFile("zaluzie.dat", std::string(27, '\0'));
  if (!std::filesystem::exists(scenario.dir() / "zakazky.dbf"))
    std::filesystem::copy_file(scenario.dir() / "option.dbf", scenario.dir() / "zakazky.dbf");
  ScenarioRun run = scenario.Run("F7 F2 \"a\" \"a\" idle Esc Esc \"a\"");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(scenario.dir() / "disketa" / "archiv" / "archiv.exe"));
}

}  // namespace
