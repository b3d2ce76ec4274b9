/*
 * Puts a device map into a scratch folder and checks which printer, drive folders, resolved DOS
 * names and complaints come out of it. The lookups answer from the map as it stands at the call,
 * so a test may rewrite or delete the file between two questions. With no map, or once it is
 * removed, the printer is the lp command and no drive is bound.
 */
#include "files/device_map.h"

#include <gtest/gtest.h>

#include "files/dos_path.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class DeviceMapTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDeviceMapState(); }
  void TearDown() override { ResetDeviceMapState(); }
  // Built before SetUp and destroyed after TearDown, so both resets run while the scratch folder
  // exists.
  ScratchFolder scratch;
};

TEST_F(DeviceMapTest, WithoutAMapThePrinterIsTheSpoolerAndThereAreNoDrives) {
  PrinterTarget printer = PrinterDevice();
  EXPECT_EQ(printer.kind, PrinterTarget::Kind::Command);
  EXPECT_EQ(printer.command, std::vector<std::string>{"lp"});
  EXPECT_FALSE(printer.fromMap);
  EXPECT_EQ(printer.charset, "");
  for (char letter : {'A', 'b', 'C', 'd'}) EXPECT_FALSE(DriveFolder(letter).has_value()) << letter;
  EXPECT_FALSE(ResolveDosName("a:\\archiv").has_value());
  EXPECT_TRUE(DeviceMapProblems().empty());
}

TEST_F(DeviceMapTest, EntriesBindThePrinterAndTheDrives) {
  fs::create_directory(scratch.outside() / "floppy");
  fs::create_directory(scratch.outside() / "floppy" / "Archiv");
  // Device names match in either case, the colon after a drive letter may be missing, and blanks
  // inside a folder name are kept.
  WriteFile("Lamelio.MAP",
            "# the office\n"
            "\n"
            "  lpt1 =  command   lp -d  kancelaria  \n"
            "a: = " + (scratch.outside() / "floppy").string() + "\n"
            "D = usb stick\n"
            "E: = /mnt\n"
            "nonsense\n"
            "LPT1 = printer\n");
  PrinterTarget printer = PrinterDevice();
  EXPECT_EQ(printer.kind, PrinterTarget::Kind::Command);
  EXPECT_EQ(printer.command, (std::vector<std::string>{"lp", "-d", "kancelaria"}));
  EXPECT_EQ(DriveFolder('A'), scratch.outside() / "floppy");
  EXPECT_EQ(DriveFolder('d'), fs::path("usb stick"));
  EXPECT_FALSE(DriveFolder('B').has_value());
  EXPECT_FALSE(DriveFolder('E').has_value());
  // The folder takes its spelling from the disk, where ARCHIV is found as Archiv; archiv.exe does
  // not exist, so it stays as asked for.
  EXPECT_EQ(ResolveDosName("A:\\ARCHIV\\archiv.exe"), scratch.outside() / "floppy" / "Archiv" / "archiv.exe");
  // The lines it could not use are named, by number.
  std::vector<std::string> problems = DeviceMapProblems();
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("line 6"), std::string::npos);
  EXPECT_NE(problems[1].find("line 7"), std::string::npos);
  EXPECT_NE(problems[2].find("line 8"), std::string::npos);
}

TEST_F(DeviceMapTest, AChangedMapIsReadAgain) {
  WriteFile(kDeviceMapFile, "LPT1 = file /dev/usb/lp0\n");
  EXPECT_EQ(PrinterDevice().kind, PrinterTarget::Kind::File);
  EXPECT_EQ(PrinterDevice().file, fs::path("/dev/usb/lp0"));
  WriteFile(kDeviceMapFile, "LPT1 = file printer out.prn\nB: = disk\n");
  EXPECT_EQ(PrinterDevice().file, fs::path("printer out.prn"));
  EXPECT_EQ(DriveFolder('B'), fs::path("disk"));
  WriteFile(kDeviceMapFile, "LPT1 = PDF  faxy na mail \n");
  EXPECT_EQ(PrinterDevice().kind, PrinterTarget::Kind::Pdf);
  EXPECT_EQ(PrinterDevice().file, fs::path("faxy na mail"));
  fs::remove(kDeviceMapFile);
  EXPECT_EQ(PrinterDevice().kind, PrinterTarget::Kind::Command);
  EXPECT_FALSE(DriveFolder('B').has_value());
}

// The character set line stands beside either kind of printer, in any order;
// a name iconv does not know is kept (printing then says so) and named.
TEST_F(DeviceMapTest, CharsetLineNamesThePrintersCharacterSet) {
  WriteFile(kDeviceMapFile, "lpt1  Charset = ISO-8859-2\nLPT1 = file /dev/usb/lp0\n");
  EXPECT_EQ(PrinterDevice().charset, "ISO-8859-2");
  EXPECT_TRUE(PrinterDevice().fromMap);
  EXPECT_TRUE(DeviceMapProblems().empty());

  WriteFile(kDeviceMapFile, "LPT1 = command lp\nLPT1 charset = NO-SUCH-SET\nLPT1 charset =\n");
  EXPECT_EQ(PrinterDevice().charset, "NO-SUCH-SET");
  std::vector<std::string> problems = DeviceMapProblems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("line 2: LPT1 charset: iconv does not know \"NO-SUCH-SET\""), std::string::npos);
  EXPECT_NE(problems[1].find("line 3"), std::string::npos);
}

}  // namespace
