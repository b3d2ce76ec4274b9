// The archive on the drive, in process: the copy read back from the drive
// before it becomes archiv.exe, and the dated copies kept beside it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "disk/archive.h"
#include "disk/disk_fixture.h"
#include "files/device_map.h"
#include "files/fault_point.h"
#include "support/reset_state.h"
#include "support/small_disk.h"
#include "text/cp852.h"

namespace {

using namespace disk_test;

// The copies on the drive that come back damaged: the n-th copy (from 1)
// has one byte flipped between its write and its read-back.
fs::path gDamagedFolder;
int gCopies = 0, gDamagedCopy = 0;

void DamageTheCopy(const char* where) {
  if (std::string(where) != "archive copied to the drive" || ++gCopies != gDamagedCopy) return;
  const fs::path copy = gDamagedFolder / "archiv.$$$";
  std::string bytes = ReadFile(copy);
  ASSERT_FALSE(bytes.empty());
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
  WriteFile(copy, bytes);
}

class ArchiveOnTheDrive : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    setenv("COMSPEC", LAMELIO_TOOLS_DIR "/lamelio-cmd", 1);
    Settings.ZALU_FOR = "zakazky"_cp;
    BlindsFile blinds(6);
    blinds.Chain(1, {3, 1});
    blinds.Chain(2, {5});
    blinds.Write("zaluzie.dat");
    MakeOrders(scratch.work(), {3, 5});
    UseDrive(scratch.outside() / "stick");
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    ScreenTest::TearDown();
  }
  void UseDrive(const fs::path& folder) {
    drive = folder;
    fs::create_directories(drive);
    WriteFile(kDeviceMapFile, "A: = " + drive.string() + "\n");
  }
  void Archive(int year, int month, int day) {
    terminal().setDate(*MakeSystemDate(year, month, day));
    PushKeys("\"a\" \"a\"");
    ArchiveOrRestore(1);
  }
  std::vector<std::string> OnTheDrive() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(drive / "archiv")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Told(const std::string& text) const { return " " + text + std::string(79 - text.size(), ' '); }

  ScratchFolder scratch;
  fs::path drive;
};

// One archive a day: archiv.exe and the dated copies of the last ten days;
// a day archived twice keeps its last.
TEST_F(ArchiveOnTheDrive, KeepsTheLastTenDaysBesideArchivExe) {
  for (int day = 1; day <= 12; ++day) {
    Archive(2027, 1, day);
    EXPECT_EQ(Row(25), Told("Archiv na disku A: hotovy, zakaziek: 2.")) << day;
  }
  std::vector<std::string> expected = {"archiv.exe"};
  for (int day = 3; day <= 12; ++day) expected.push_back("archiv-2027-01-" + std::string(day < 10 ? "0" : "") +
                                                         std::to_string(day) + ".zip");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(OnTheDrive(), expected);

  MakeOrders(scratch.work(), {3, 0, 5});
  Archive(2027, 1, 12);
  EXPECT_EQ(Row(25), Told("Archiv na disku A: hotovy, zakaziek: 3."));
  EXPECT_EQ(OnTheDrive(), expected);
  EXPECT_EQ(ReadFile(drive / "archiv" / "archiv-2027-01-12.zip"), ReadFile(drive / "archiv" / "archiv.exe"));
  EXPECT_NE(ReadFile(drive / "archiv" / "archiv-2027-01-11.zip"), ReadFile(drive / "archiv" / "archiv.exe"));
  // Other files in the folder are not the archive's to remove.
  WriteFile(drive / "archiv" / "archiv-old.zip", "the user's own");
  Archive(2027, 1, 13);
  EXPECT_TRUE(fs::exists(drive / "archiv" / "archiv-old.zip"));
  EXPECT_FALSE(fs::exists(drive / "archiv" / "archiv-2027-01-03.zip"));
}

// A drive that returns other bytes than were written: the previous archive
// stays as it was and the user reads why.
TEST_F(ArchiveOnTheDrive, ACopyThatReadsBackDamagedLeavesThePreviousArchive) {
  fs::create_directories(drive / "archiv");
  WriteFile(drive / "archiv" / "archiv.exe", "yesterday's archive");
  gDamagedFolder = drive / "archiv";
  gCopies = 0;
  gDamagedCopy = 1;
  InstallFaultHandler(DamageTheCopy);
  Archive(2027, 1, 5);
  EXPECT_EQ(Row(25), Told("Kopia na disku A: je vadna, predosly archiv ostal bez zmeny."));
  EXPECT_EQ(ReadFile(drive / "archiv" / "archiv.exe"), "yesterday's archive");
  EXPECT_EQ(OnTheDrive(), std::vector<std::string>{"archiv.exe"});
  EXPECT_FALSE(fs::exists("archiv.exe"));

  // Only the dated copy damaged: archiv.exe is in place, the user is told
  // that no dated copy was kept.
  gCopies = 0;
  gDamagedCopy = 2;
  Archive(2027, 1, 6);
  EXPECT_EQ(Row(25), Told("Archiv na disku A: hotovy, zakaziek: 2, datovana kopia sa neulozila."));
  EXPECT_EQ(OnTheDrive(), std::vector<std::string>{"archiv.exe"});
  EXPECT_EQ(ReadFile(drive / "archiv" / "archiv.exe"), ReadFile("archiv.zip"));
}

// A stick with room for archiv.exe but not for its dated copy.
TEST_F(ArchiveOnTheDrive, AStickWithoutRoomForTheDatedCopyStillGetsTheArchive) {
  SmallDisk stick(160 * 1024);
  if (!stick.ok()) GTEST_SKIP() << stick.why();
  // Blinds no chain reaches, of bytes that do not pack: an archive of about 100 KB.
  std::mt19937 random(3);
  std::string noise(27 * 3700, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  WriteFile("zaluzie.dat", ReadFile("zaluzie.dat") + noise);
  UseDrive(stick.dir());
  Archive(2027, 1, 7);
  EXPECT_EQ(Row(25), Told("Archiv na disku A: hotovy, zakaziek: 2, datovana kopia sa neulozila."));
  EXPECT_EQ(OnTheDrive(), std::vector<std::string>{"archiv.exe"});
  EXPECT_EQ(ReadFile(drive / "archiv" / "archiv.exe"), ReadFile("archiv.zip"));
}

}  // namespace
