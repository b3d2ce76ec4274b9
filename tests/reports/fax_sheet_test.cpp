// The FAX sheet, compared byte for byte with sheets put together from the
// layout rules: blocks side by side, pages, order totals and the grand total.

#include "reports/fax_sheet.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "formats/real6.h"
#include "process/memory.h"
#include "reports/viewer.h"
#include "support/fax_test_support.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "ui/window.h"

using namespace fax_test;

namespace {

// Every whole number of centimetres the FAX tests use, read by Free Pascal.
TEST(FaxReals, WorkedOutBytesReadAsTheirValuesInFreePascalAndAgreeWithTheProject) {
  std::vector<std::uint32_t> values = {0, 1, 50, 60, 70, 80, 100, 120, 150, 200, 5000, 65535};
  for (std::uint32_t n = 101; n <= 140; ++n) values.push_back(n);
  std::vector<Real48> reals;
  for (std::uint32_t n : values) reals.push_back(Real48Of(n));
  std::vector<double> read = ReadWithFreePascal(reals);
  ASSERT_EQ(read.size(), values.size()) << "the Free Pascal reader did not answer";
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(read[i], static_cast<double>(values[i])) << values[i];
    EXPECT_EQ(EncodeReal6(values[i]), reals[i]) << values[i];
  }
  // The two examples of the format.
  EXPECT_EQ(Real48Of(120), (Real48{0x87, 0, 0, 0, 0, 0x70}));
  EXPECT_EQ(Real48Of(5000), (Real48{0x8D, 0, 0, 0, 0x40, 0x1C}));
}

TEST(FaxItems, RecordLayoutRoundTrips) {
  std::string bytes = FaxRecord("A00012", 3, 60, 150, "101");
  ASSERT_EQ(bytes.size(), kFaxItemSize);
  FaxItemBytes raw{};
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  FaxItem item = DecodeFaxItem(raw);
  EXPECT_EQ(item.OrderId, "A00012"_cp);
  EXPECT_EQ(item.Pieces, 3);
  EXPECT_EQ(item.Width, 60);
  EXPECT_EQ(item.Height, 150);
  EXPECT_EQ(item.Colour, "101"_cp);
  EXPECT_EQ(EncodeFaxItem(item), raw);
  std::string separator = Separator("B1");
  std::copy(separator.begin(), separator.end(), raw.begin());
  EXPECT_EQ(EncodeFaxItem(FaxSeparator("B1"_cp)), raw);
}

class FaxSheetTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    setenv("COMSPEC", LAMELIO_TOOLS_DIR "/lamelio-cmd", 1);
    std::filesystem::create_directory("faxy");
    Settings.FAX_SIR = 80;
    Settings.FAX_DLZ = 20;
  }
  void TearDown() override {
    EXPECT_EQ(LineNodeBytesInUse(), 0u) << "the page is released";
    unsetenv("COMSPEC");
    ScreenTest::TearDown();
  }

  // Writes the items, makes the sheet and gives it back (in code page 852).
  std::string Sheet(const std::vector<std::string>& records, int type, int fax = 7) {
    std::string items;
    for (const auto& r : records) items += r;
    WriteFile("f950306.$$2", items);
    EXPECT_TRUE(WriteFaxSheet("f950306.$$2"_cp, "faxy\\f950306.txt"_cp, static_cast<std::int16_t>(fax),
                              static_cast<std::uint8_t>(type)));
    EXPECT_FALSE(std::filesystem::exists("f950306.$$2")) << "the items file is deleted";
    EXPECT_FALSE(std::filesystem::exists("faxy/f950306.$$$"));
    return ReadFile("faxy/f950306.txt");
  }

  ScratchFolder folder_;
};

TEST_F(FaxSheetTest, OnlyTheClosingSeparatorGivesAnEmptyTableWithZeroTotals) {
  Paper paper(20, 80);
  paper.Put(1, 1, Title(7, 1)).Head(1, false);
  paper.Put(1, 6, kRowsEnd1).Put(1, 7, Col1(0, 0)).Put(1, 8, kTotalsBottom1).Put(1, 20, Grand(0, 0, 0, 0));
  EXPECT_EQ(Readable(Sheet({Separator("A00001")}, 1)), Readable(paper.Bytes()));
}

// 60 x 80 is below half a square metre: 2 pieces are billed 2 x 5000 cm².
TEST_F(FaxSheetTest, SmallBlindsAreBilledHalfASquareMetreAndEveryOrderGetsItsTotals) {
  Paper paper(20, 80);
  paper.Put(1, 1, Title(7, 1)).Head(1, false);
  paper.Put(1, 6, Row1(60, 80, 2, "101")).Put(1, 7, kRowsEnd1).Put(1, 8, Col1(1.0, 2)).Put(1, 9, kRowsBegin1);
  paper.Put(1, 10, Row1(100, 120, 1, "101")).Put(1, 11, kRowsEnd1).Put(1, 12, Col1(1.2, 1)).Put(1, 13, kTotalsBottom1);
  paper.Put(1, 20, Grand(0, 0, 2.2, 3));
  EXPECT_EQ(
      Readable(Sheet(
          {FaxRecord("A00001", 2, 60, 80, "101"), FaxRecord("A00002", 1, 100, 120, "101"), Separator("A00002")}, 1)),
      Readable(paper.Bytes()));
}

TEST_F(FaxSheetTest, AnAluminiumOnlyOrderShowsAZeroColouredTotalAndThenItsAluminium) {
  Paper paper(20, 80);
  paper.Put(1, 1, Title(7, 1)).Head(1, false);
  paper.Put(1, 6, Row1(100, 120, 1, "1")).Put(1, 7, kRowsEnd1).Put(1, 8, Col1(0, 0)).Put(1, 9, Al1(1.2, 1));
  paper.Put(1, 10, kTotalsBottom1).Put(1, 20, Grand(1.2, 1, 0, 0));
  EXPECT_EQ(Readable(Sheet({FaxRecord("A00001", 1, 100, 120, "1"), Separator("A00001")}, 1)), Readable(paper.Bytes()));
}

// At FAX_DLZ 20 a block holds rows on lines 6 to 18; three type-1 blocks
// stand at columns 1, 27 and 53 of an 80-column page, and a fourth starts
// the next page.
TEST_F(FaxSheetTest, TypeOneBlocksStandSideBySideAndTheFourthStartsANewPage) {
  std::vector<std::string> records;
  for (int n = 101; n <= 140; ++n) records.push_back(FaxRecord("A00001", 1, static_cast<std::uint32_t>(n), 100, "101"));
  records.push_back(Separator("A00001"));

  Paper paper(20, 80);
  paper.Put(1, 1, Title(7, 1));
  for (int block = 0; block < 3; ++block) {
    int column = 1 + 26 * block;
    paper.Head(column, false);
    for (int row = 0; row < 13; ++row) paper.Put(column, 6 + row, Row1(101 + 13 * block + row, 100, 1, "101"));
    paper.Put(column, 19, kBottom1);
  }
  paper.NewPage();
  paper.Put(1, 1, Title(7, 2)).Head(1, false).Put(1, 6, Row1(140, 100, 1, "101"));
  paper.Put(1, 7, kRowsEnd1).Put(1, 8, Col1(48.2, 40)).Put(1, 9, kTotalsBottom1).Put(1, 20, Grand(0, 0, 48.2, 40));
  EXPECT_EQ(Readable(Sheet(records, 1)), Readable(paper.Bytes()));
}

// Type 2: blocks at columns 1 and 34; the order id stands on the first row
// of each order only, also when the order goes on in the next block.
TEST_F(FaxSheetTest, TypeTwoShowsTheOrderOnItsFirstRowOnlyInBlocksAtOneAndThirtyFour) {
  std::vector<std::string> records;
  for (int n = 0; n < 3; ++n) records.push_back(FaxRecord("A00001", 1, 101 + n, 100, "101"));
  for (int n = 0; n < 10; ++n) records.push_back(FaxRecord("B00002", 2, 111 + n, 100, "7"));
  records.push_back(Separator("B00002"));

  Paper paper(20, 80);
  paper.Put(1, 1, Title(7, 1)).Head(1, true);
  paper.Put(1, 6, Row2("A00001", 101, 100, 1, "101")).Put(1, 7, Row2("", 102, 100, 1, "101"));
  paper.Put(1, 8, Row2("", 103, 100, 1, "101")).Put(1, 9, kRowsEnd2).Put(1, 10, Col2(3.06, 3)).Put(1, 11, kRowsBegin2);
  paper.Put(1, 12, Row2("B00002", 111, 100, 2, "7"));
  for (int n = 1; n < 7; ++n) paper.Put(1, 12 + n, Row2("", 111 + n, 100, 2, "7"));
  paper.Put(1, 19, kBottom2).Head(34, true);
  for (int n = 7; n < 10; ++n) paper.Put(34, 6 + n - 7, Row2("", 111 + n, 100, 2, "7"));
  paper.Put(34, 9, kRowsEnd2).Put(34, 10, Col2(23.1, 20)).Put(34, 11, kTotalsBottom2);
  paper.Put(1, 20, Grand(0, 0, 26.16, 23));
  EXPECT_EQ(Readable(Sheet(records, 2)), Readable(paper.Bytes()));
}

// An order whose rows end near the bottom: its rule closes the block, and
// its totals open the next block.
TEST_F(FaxSheetTest, TotalsThatFindNoRoomGoToTheNextBlock) {
  std::vector<std::string> records;
  for (int n = 0; n < 12; ++n) records.push_back(FaxRecord("A00001", 1, 101 + n, 100, "101"));
  records.push_back(FaxRecord("A00002", 1, 50, 60, "1"));
  records.push_back(Separator("A00002"));

  Paper paper(20, 80);
  paper.Put(1, 1, Title(7, 1)).Head(1, false);
  for (int n = 0; n < 12; ++n) paper.Put(1, 6 + n, Row1(101 + n, 100, 1, "101"));
  paper.Put(1, 18, kBottom1).Head(27, false).Put(27, 6, Col1(12.78, 12)).Put(27, 7, kRowsBegin1);
  paper.Put(27, 8, Row1(50, 60, 1, "1")).Put(27, 9, kRowsEnd1).Put(27, 10, Col1(0, 0)).Put(27, 11, Al1(0.5, 1));
  paper.Put(27, 12, kTotalsBottom1).Put(1, 20, Grand(0.5, 1, 12.78, 12));
  EXPECT_EQ(Readable(Sheet(records, 1)), Readable(paper.Bytes()));
}

// The last order's rows reach the bottom of the block: its totals go to the
// next block, not under the grand total on the last line.
TEST_F(FaxSheetTest, TheLastOrdersTotalsFindRoomAboveTheGrandTotal) {
  std::vector<std::string> records;
  for (int n = 0; n < 13; ++n) records.push_back(FaxRecord("A00001", 1, 101 + n, 100, "1"));
  records.push_back(Separator("A00001"));

  Paper paper(20, 80);
  paper.Put(1, 1, Title(7, 1)).Head(1, false);
  for (int n = 0; n < 13; ++n) paper.Put(1, 6 + n, Row1(101 + n, 100, 1, "1"));
  paper.Put(1, 19, kBottom1).Head(27, false).Put(27, 6, Col1(0, 0)).Put(27, 7, Al1(13.91, 13));
  paper.Put(27, 8, kTotalsBottom1).Put(1, 20, Grand(13.91, 13, 0, 0));
  EXPECT_EQ(Readable(Sheet(records, 1)), Readable(paper.Bytes()));
}

// The last order has no blinds to order: the box of the order before it is
// closed, not left open for rows that never come.
TEST_F(FaxSheetTest, ALastOrderWithoutBlindsLeavesTheTableClosed) {
  Paper paper(20, 80);
  paper.Put(1, 1, Title(7, 1)).Head(1, false);
  paper.Put(1, 6, Row1(100, 120, 1, "101")).Put(1, 7, kRowsEnd1).Put(1, 8, Col1(1.2, 1)).Put(1, 9, kTotalsBottom1);
  paper.Put(1, 20, Grand(0, 0, 1.2, 1));
  EXPECT_EQ(Readable(Sheet({FaxRecord("A00001", 1, 100, 120, "101"), Separator("A00002")}, 1)),
            Readable(paper.Bytes()));
}

// Colour codes outside 0..999 count as coloured; only code 1 is aluminium.
TEST_F(FaxSheetTest, ColourCodesOutsideTheTotalsCountAsColoured) {
  struct Case {
    const char* colour;
    bool aluminium;
  };
  for (Case c : {Case{"1", true}, Case{"0", false}, Case{"999", false}, Case{"1000", false}, Case{"99999", false},
                 Case{"-1", false}, Case{"Al", false}, Case{"  1", true}}) {
    std::string sheet = Sheet({FaxRecord("A1", 1, 100, 120, c.colour), Separator("A1")}, 1);
    std::string grand = cp852::FromUtf8(c.aluminium ? Grand(1.2, 1, 0, 0) : Grand(0, 0, 1.2, 1));
    EXPECT_NE(sheet.find(grand), std::string::npos) << c.colour;
  }
}

TEST_F(FaxSheetTest, AnyTypeButOneIsTheSheetWithTheOrderColumn) {
  EXPECT_EQ(FaxSheetType(1), 1);
  for (int type : {0, 2, 3, 255}) EXPECT_EQ(FaxSheetType(type), 2) << type;
  std::string two = Sheet({Separator("A1")}, 2);
  EXPECT_EQ(Sheet({Separator("A1")}, 9), two);
}

// FAX_SIR above 80 still gives lines of 80 characters.
TEST_F(FaxSheetTest, PageLinesHoldEightyCharactersAtMost) {
  Settings.FAX_SIR = 200;
  Paper paper(20, 80);
  paper.Put(1, 1, Title(7, 1)).Head(1, false);
  paper.Put(1, 6, kRowsEnd1).Put(1, 7, Col1(0, 0)).Put(1, 8, kTotalsBottom1).Put(1, 20, Grand(0, 0, 0, 0));
  EXPECT_EQ(Readable(Sheet({Separator("A00001")}, 1)), Readable(paper.Bytes()));
}

TEST_F(FaxSheetTest, PagesTooNarrowOrTooShortAreNamed) {
  struct Case {
    int width, length, type;
    bool fits;
  };
  for (Case c : {Case{80, 60, 1, true}, Case{26, 11, 1, true}, Case{25, 60, 1, false}, Case{33, 60, 2, true},
                 Case{32, 60, 2, false}, Case{32, 60, 7, false}, Case{80, 10, 1, false}, Case{255, 11, 2, true},
                 Case{80, 0, 2, false}}) {
    Settings.FAX_SIR = static_cast<std::uint8_t>(c.width);
    Settings.FAX_DLZ = static_cast<std::uint8_t>(c.length);
    EXPECT_EQ(FaxPageProblem(c.type).empty(), c.fits) << c.width << " x " << c.length << " type " << c.type;
  }
}

// Short of memory the page has fewer lines: the shortage message stands and
// what does not fit is lost, but the sheet is still written.
TEST_F(FaxSheetTest, APageShortOfMemoryKeepsTheLinesItGot) {
  SetMemoryBudget(kLineNodeReserve + 9 * kLineNodeSize);
  std::string sheet = Sheet({FaxRecord("A1", 1, 100, 120, "101"), Separator("A1")}, 1);
  EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '\n'), 11) << "ten lines and the form feed line";
  EXPECT_NE(Row(25).find("Málo pamäte tak sa nečuduj, ze nevidíš celú zostavu."), std::string::npos) << Row(25);
}

TEST_F(FaxSheetTest, AMissingSheetFolderGivesTheDiskMessageAndNoSheet) {
  std::filesystem::remove("faxy");
  WriteFile("f950306.$$2", Separator("A1"));
  PushKeys("snap Enter");
  EXPECT_FALSE(WriteFaxSheet("f950306.$$2"_cp, "faxy\\f950306.txt"_cp, 7, 1));
  EXPECT_FALSE(std::filesystem::exists("f950306.$$2"));
  EXPECT_FALSE(std::filesystem::exists("faxy"));
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_NE(terminal().snapshots()[0][24].find("Chyba zápisu na disk. Pracovný disk chránený proti zápisu."),
            std::string::npos);
}

}  // namespace
