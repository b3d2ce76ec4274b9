// Damaged device maps: what can be used is used, the rest is named in a
// short message, and nothing grows without bound.

#include <gtest/gtest.h>

#include <string>

#include "files/device_map.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class DamagedMapTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDeviceMapState(); }
  void TearDown() override { ResetDeviceMapState(); }
  ScratchFolder scratch;
};

TEST_F(DamagedMapTest, LongAndGarbageLinesAreNamedShortlyAndTheRestIsUsed) {
  std::string map = std::string(100000, 'x') + "\n";                  // line 1: far too long
  map += "LPT1 = command " + std::string(5000, 'p') + "\n";            // line 2: too long, not taken
  map += std::string("\0\x1A\xFF=\x80garbage\r\n", 14);                // line 3
  map += std::string(200, 'Q') + " = /nowhere\n";                      // line 4: an unknown long name
  map += "B: = /media/disk\n";                                         // line 5: used
  for (int i = 0; i < 10000; ++i) map += "junk " + std::to_string(i) + "\n";
  map += "C: = /media/c";                                              // the last line, no line end
  WriteFile(kDeviceMapFile, map);

  EXPECT_EQ(PrinterDevice().command, std::vector<std::string>{"lp"});
  EXPECT_EQ(DriveFolder('B'), fs::path("/media/disk"));
  EXPECT_EQ(DriveFolder('C'), fs::path("/media/c"));
  std::vector<std::string> problems = DeviceMapProblems();
  ASSERT_EQ(problems.size(), 21u);
  EXPECT_NE(problems[0].find("line 1: longer than 4096 bytes"), std::string::npos);
  EXPECT_NE(problems[1].find("line 2: longer than"), std::string::npos);
  EXPECT_NE(problems[2].find("line 3"), std::string::npos);
  EXPECT_NE(problems[3].find("line 4: unknown device"), std::string::npos);
  EXPECT_NE(problems[20].find("9984 more lines"), std::string::npos);
  for (const std::string& p : problems) EXPECT_LT(p.size(), 120u) << p;
}

}  // namespace
