// The parts of FAX orders underneath the run: joining, the selection of the
// blinds into the work file, and the counter file.

#include "reports/fax_orders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "support/fax_test_support.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "text/cp852.h"

using namespace fax_test;

namespace {

FaxItem Blind(const char* id, double width, double height, const char* colour) {
  FaxItem item;
  item.OrderId = cp852::ShortFromUtf8(id);
  item.Pieces = 1;
  item.Width = width;
  item.Height = height;
  item.Colour = cp852::ShortFromUtf8(colour);
  return item;
}

std::vector<int> Pieces(const std::vector<FaxItem>& items) {
  std::vector<int> pieces;
  for (const FaxItem& item : items) pieces.push_back(item.Pieces);
  return pieces;
}

TEST(FaxJoining, TheFirstBlindOfAKindTakesInTheLaterOnesOfItsOrderOnly) {
  std::vector<FaxItem> items = {Blind("A1", 60, 150, "101"),   Blind("A1", 60, 150, "102"), Blind("A1", 60, 150, "101"),
                                Blind("A1", 60, 150, "101"),   FaxSeparator("A1"_cp),       Blind("A2", 60, 150, "101"),
                                Blind("A2", 60, 150.5, "101"), FaxSeparator("A2"_cp)};
  JoinFaxItems(items);
  EXPECT_EQ(Pieces(items), (std::vector<int>{3, 1, 0, 0, 0, 1, 1, 0}));
}

// A blind whose colour reads as 0 closes the run as a separator does.
TEST(FaxJoining, AColourThatReadsAsZeroEndsTheRun) {
  std::vector<FaxItem> items = {Blind("A1", 60, 150, "101"), Blind("A1", 80, 80, "0"), Blind("A1", 60, 150, "101"),
                                FaxSeparator("A1"_cp)};
  JoinFaxItems(items);
  EXPECT_EQ(Pieces(items), (std::vector<int>{1, 1, 1, 0}));
}

TEST(FaxJoining, ALineHoldsAtMost999PiecesAndTheNextBlindStartsANewLine) {
  std::vector<FaxItem> items(1001, Blind("A1", 60, 150, "101"));
  items.push_back(FaxSeparator("A1"_cp));
  JoinFaxItems(items);
  EXPECT_EQ(items[0].Pieces, 999);
  EXPECT_EQ(items[999].Pieces, 2);
  int total = 0;
  for (const FaxItem& item : items) total += item.Pieces;
  EXPECT_EQ(total, 1001);
}

class FaxSelection : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    setenv("COMSPEC", LAMELIO_TOOLS_DIR "/lamelio-cmd", 1);
    Settings.ZALU_FOR = "zakazky"_cp;
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    ScreenTest::TearDown();
  }
  void MakeOrders(const std::string& lines) {
    std::string command = "printf '%s' '" + lines +
                          "' | /usr/bin/python3 '" LAMELIO_SOURCE_DIR "/tests/reports/fax_orders_table.py' make .";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  ScratchFolder folder_;
};

// The work file: record 0 unused, the orderable blinds of each order taken,
// each order closed by its separator.
TEST_F(FaxSelection, TheWorkFileHoldsTheOrderableBlindsOfEachOrderThenItsSeparator) {
  MakeOrders("A|00001|3| |1\nB|00002|3|A|4\nC|00003|3| |0\nD|00004|5| |4\nE|00005|3| |6\n");
  WriteFile("zaluzie.dat", BlindRecord(0, 0, 0, 0, "     ") + BlindRecord(0, 2, 120, 150, "101") +
                               BlindRecord(1, 3, 0, 0, "101") + BlindRecord(2, 0, 65535, 1, "1") +
                               BlindRecord(0, 5, 200, 200, "7") + BlindRecord(4, 0, 0, 0, "     ") +
                               // a damaged chain that runs in a circle: 6 -> 7 -> 6
                               BlindRecord(0, 7, 50, 60, "9") + BlindRecord(6, 6, 70, 80, "9"));
  EXPECT_EQ(SelectFaxItems(3, "f950306"_cp), 7);
  std::string bytes = ReadFile("f950306.$$1");
  EXPECT_EQ(bytes, std::string(27, '\0') + FaxRecord("A00001", 1, 120, 150, "101") +
                       FaxRecord("A00001", 1, 65535, 1, "1") + Separator("A00001") + Separator("C00003") +
                       FaxRecord("E00005", 1, 50, 60, "9") + FaxRecord("E00005", 1, 70, 80, "9") + Separator("E00005"));
  EXPECT_FALSE(std::filesystem::exists("f950306.$$$"));

  // Free Pascal reads the sizes as written.
  std::vector<Real48> reals;
  for (std::size_t at : {27 + 9, 27 + 15, 54 + 9, 54 + 15}) {
    Real48 r{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 6, r.begin());
    reals.push_back(r);
  }
  EXPECT_EQ(ReadWithFreePascal(reals), (std::vector<double>{120, 150, 65535, 1}));
}

// Without a blinds file every order gets its separator only; the file is made empty.
TEST_F(FaxSelection, AMissingBlindsFileIsCreatedEmpty) {
  MakeOrders("A|00001|3| |1\nB|00002|3| |0\n");
  EXPECT_EQ(SelectFaxItems(3, "f950306"_cp), 2);
  EXPECT_EQ(ReadFile("f950306.$$1"), std::string(27, '\0') + Separator("A00001") + Separator("B00002"));
  EXPECT_TRUE(std::filesystem::exists("zaluzie.dat"));
  EXPECT_EQ(std::filesystem::file_size("zaluzie.dat"), 0u);
}

// A blinds file that cannot be read (here a folder stands in its place) is
// told, not taken for a file without blinds.
TEST_F(FaxSelection, AnUnreadableBlindsFileGivesTheDiskMessageAndSelectsNothing) {
  MakeOrders("A|00001|3| |1\n");
  std::filesystem::create_directory("zaluzie.dat");
  PushKeys("snap Enter");
  EXPECT_EQ(SelectFaxItems(3, "f950306"_cp), 0);
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_NE(terminal().snapshots()[0][24].find("Chyba zápisu na disk. Pracovný disk chránený proti zápisu."),
            std::string::npos)
      << terminal().snapshots()[0][24];
  EXPECT_FALSE(std::filesystem::exists("f950306.$$$"));
  EXPECT_FALSE(std::filesystem::exists("f950306.$$1"));
}

TEST_F(FaxSelection, NoOrderWithTheNumberSelectsNothingAndLeavesNoWorkFile) {
  MakeOrders("A|00001|3|A|1\n");
  EXPECT_EQ(SelectFaxItems(3, "f950306"_cp), 0);
  EXPECT_EQ(SelectFaxItems(0, "f950306"_cp), 0);
  EXPECT_FALSE(std::filesystem::exists("f950306.$$$"));
  EXPECT_FALSE(std::filesystem::exists("f950306.$$1"));
}

TEST_F(FaxSelection, TheCounterIsCreatedHoldingZeroAndRewrittenWhole) {
  EXPECT_EQ(ReadCounterFile("fax.dat"_cp), 0);
  EXPECT_EQ(ReadFile("fax.dat"), "0\r\n");
  WriteFile("fax.dat", "  12 \r\n99\r\n");
  EXPECT_EQ(ReadCounterFile("FAX.DAT"_cp), 12);
  EXPECT_TRUE(WriteCounterFile("fax.dat"_cp, 13));
  EXPECT_EQ(ReadFile("fax.dat"), "13\r\n");
  EXPECT_FALSE(std::filesystem::exists("fax.$$$"));

  // A counter that cannot be replaced stays as it was.
  std::filesystem::remove("fax.dat");
  std::filesystem::create_directories("fax.dat/inside");
  EXPECT_FALSE(WriteCounterFile("fax.dat"_cp, 14));
  EXPECT_TRUE(std::filesystem::is_directory("fax.dat/inside"));
  EXPECT_FALSE(std::filesystem::exists("fax.$$$"));
}

}  // namespace
