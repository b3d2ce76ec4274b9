/*
 * Checks how the blind list of an order is stored, totalled and edited. The first tests cover the
 * 27-byte record and the area rule; the rest run BlindItemsEditor against zaluzie.dat, where an
 * order is a doubly linked chain of records ending in an uncounted entry line. A test builds a
 * chain, queues its keys before the editor starts, then compares the returned chain start, the
 * totals, the screen and the records read back from the file. Link 0 means no neighbour, since
 * record 0 is reserved. The last tests damage links or the file itself.
 */
#include "lists/blind_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "formats/convert.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

TEST(BlindItemRecord, LaysOutTwentySevenBytes) {
  BlindItem item;
  item.Prev = 3;
  item.Next = -2;
  item.Width = 120;
  item.Height = 5000;
  item.Colour = "B12"_cp;
  item.Deleted = 1;
  BlindItemBytes b = EncodeBlindItem(item);
  EXPECT_EQ(std::vector<int>(b.begin(), b.begin() + 8), (std::vector<int>{3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
  // Each size takes six bytes, led by an exponent byte with 129 added: 120 is 1.875 x 2^6, so 129
  // + 6 = 0x87, and 5000 lies between 2^12 and 2^13, so 129 + 12 = 0x8D.
  EXPECT_EQ(b[8], 0x87);
  EXPECT_EQ(b[14], 0x8D);
  // The colour has a length byte and room for five characters, with zeros after "B12"; the deleted
  // flag is the last byte, 26.
  EXPECT_EQ(std::vector<int>(b.begin() + 20, b.end()), (std::vector<int>{3, 'B', '1', '2', 0, 0, 1}));
  BlindItem back = DecodeBlindItem(b);
  EXPECT_EQ(back.Prev, 3);
  EXPECT_EQ(back.Next, -2);
  EXPECT_EQ(back.Width, 120);
  EXPECT_EQ(back.Height, 5000);
  EXPECT_EQ(back.Colour, "B12"_cp);
  EXPECT_EQ(back.Deleted, 1);
}

// The length byte claims 200 characters, but only bytes 21 to 25 belong to the colour; reading
// further would take in the flag and run past the record.
TEST(BlindItemRecord, DamagedColourLengthIsCutToFive) {
  BlindItemBytes b{};
  b[20] = 200;
  for (int i = 21; i < 26; ++i) b[static_cast<std::size_t>(i)] = 'x';
  EXPECT_EQ(DecodeBlindItem(b).Colour, "xxxxx"_cp);
}

// Sides are in centimetres, so 50 x 60 = 3000 is raised to the minimum of 5000. A side of 0 gives
// 0, not the minimum.
TEST(ItemArea, CountsAtLeastHalfASquareMetre) {
  EXPECT_EQ(ItemArea(120, 150), 18000);
  EXPECT_EQ(ItemArea(50, 60), 5000);
  EXPECT_EQ(ItemArea(10, 10), 5000);
  EXPECT_EQ(ItemArea(0, 150), 0);
  EXPECT_EQ(ItemArea(150, 0), 0);
}

struct Blind {
  double width, height;
  const char* colour;
};

class BlindEditorTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The list ends on row 22, above the totals on row 23, so nine lines begin on row 14. Tests
    // that read row 14 depend on this value.
    Settings.POC_FZAL = 9;
    Settings.POMEST = 7, Settings.FOMEST = 15, Settings.PNMEST = 7, Settings.FNMEST = 15;
    Settings.PVMEST = 4, Settings.FVMEST = 0, Settings.POZALU = 1, Settings.FOZALU = 3;
    // Stands for the caller's window, which the editor has to make current again when it returns.
    SetActiveWindow(2, 2, 79, 23);
  }

  // Appends records to zaluzie.dat (a new file gets the reserved record 0).
  void AddRecords(const std::vector<BlindItem>& items) {
    std::string bytes = ReadFile("zaluzie.dat");
    if (bytes.empty()) bytes.assign(kBlindItemSize, '\0');
    for (const BlindItem& item : items) {
      BlindItemBytes b = EncodeBlindItem(item);
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    WriteFile("zaluzie.dat", bytes);
  }
  // A chain of these blinds and its entry line; returns its first index.
  std::int32_t AddChain(const std::vector<Blind>& blinds) {
    // In an empty file AddRecords puts the reserved record first, so the chain begins at 1;
    // otherwise the next free index equals the record count.
    std::int32_t first = Count() == 0 ? 1 : Count();
    std::vector<BlindItem> items;
    // The loop runs one past the blinds to add the blank entry line. Two blinds in a new file
    // become records 1, 2 and 3 with Prev 0, 1, 2 and Next 2, 3, 0.
    for (std::size_t i = 0; i <= blinds.size(); ++i) {
      BlindItem item;
      auto index = first + static_cast<std::int32_t>(i);
      item.Prev = i == 0 ? 0 : index - 1;
      item.Next = i == blinds.size() ? 0 : index + 1;
      if (i < blinds.size()) {
        item.Width = blinds[i].width;
        item.Height = blinds[i].height;
        item.Colour = ShortString::FromBytes(blinds[i].colour);
      }
      items.push_back(item);
    }
    AddRecords(items);
    return first;
  }
  // Counts the reserved record, entry lines and deleted records too, so one blind in a new file
  // gives 3.
  std::int32_t Count() const { return static_cast<std::int32_t>(ReadFile("zaluzie.dat").size() / kBlindItemSize); }
  // The index must be below Count(), as the copy does not check it.
  BlindItem Record(std::int32_t index) const {
    std::string bytes = ReadFile("zaluzie.dat");
    BlindItemBytes b{};
    std::copy_n(bytes.begin() + index * static_cast<std::int32_t>(kBlindItemSize), kBlindItemSize, b.begin());
    return DecodeBlindItem(b);
  }
  static std::string Row(int row, int from = 53, int to = 78) {
    std::string out;
    for (int x = from; x <= to; ++x) out += static_cast<char>(ConsoleScreen().at(x, row).ch);
    return out;
  }
  // The keys must include one that ends the editor. The result is the chain start the order should
  // keep, which may differ from head; area and pieces receive the totals.
  std::int32_t Edit(std::int32_t head, const std::string& keys) {
    PushKeys(keys);
    return BlindItemsEditor(LongToText(head, 0), false, area, pieces);
  }
  std::int32_t Summary(std::int32_t head) { return BlindItemsEditor(LongToText(head, 0), true, area, pieces); }
  // A timed message on row 25 shows up in the log as a delay.
  bool MessageShown() {
    for (const std::string& line : terminal().log())
      if (line.find(" delay ") != std::string::npos) return true;
    return false;
  }

  ScratchFolder folder;
  // No real total is -1, so a value still at -1 shows that the editor never set it.
  double area = -1, pieces = -1;
};

TEST_F(BlindEditorTest, TotalsLineShowsSquareMetresAndPieces) {
  ShowBlindTotals(18000, 1);
  EXPECT_EQ(Row(23), " Plocha =  1.800 poc=  1  ");
}

TEST_F(BlindEditorTest, SummaryShowsAsManyLinesAsSetAndCountsAll) {
  Settings.POC_FZAL = 2;
  // 18000 + 5000 (3000 raised to the minimum) + 0 = 23000. The blind without a width adds no area
  // but still counts as a piece, and the third is totalled although only two lines are shown.
  std::int32_t head = AddChain({{120, 150, "B1"}, {50, 60, "W"}, {0, 80, "C"}});
  std::string before = ReadFile("zaluzie.dat");
  EXPECT_EQ(Summary(head), head);
  EXPECT_EQ(Row(21), " 120.00 x 150.00   B1     ");
  EXPECT_EQ(Row(22), "  50.00 x  60.00   W      ");
  EXPECT_EQ(area, 23000);
  EXPECT_EQ(pieces, 3);
  EXPECT_EQ(Row(23), " Plocha =  2.300 poc=  3  ");
  EXPECT_EQ(ReadFile("zaluzie.dat"), before);
  EXPECT_EQ(CurrentWindow.x1, 2);  // the caller's window is current again
  EXPECT_FALSE(MessageShown());
}

// With start 0 the summary only reports zeros, whereas the editor would append an entry line and
// return its index.
TEST_F(BlindEditorTest, SummaryOfAnOrderWithoutBlindsStartsNoChain) {
  AddChain({{120, 150, "B1"}});
  std::string before = ReadFile("zaluzie.dat");
  EXPECT_EQ(Summary(0), 0);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(pieces, 0);
  EXPECT_EQ(ReadFile("zaluzie.dat"), before);
}

TEST_F(BlindEditorTest, NewOrderGetsAChainOfOneEntryLine) {
  EXPECT_EQ(Edit(0, "Esc"), 1);  // record 0 is reserved in a new file
  EXPECT_EQ(Count(), 2);
  // Another order without a chain gets the next free record, 2; the blank chain at 1 is not
  // reused.
  EXPECT_EQ(Edit(0, "Tab"), 2);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(pieces, 0);
}

TEST_F(BlindEditorTest, MovingDownFromTheEntryLineAppendsAnItem) {
  // The Enter after the colour leaves the line, which turns record 1 into a counted blind and
  // appends record 2 as the new entry line. The colour is stored padded to five characters.
  std::int32_t head = Edit(0, "\"120\" Enter \"150\" Enter \"B1\" Enter Esc");
  EXPECT_EQ(head, 1);
  ASSERT_EQ(Count(), 3);
  BlindItem item = Record(1), entry = Record(2);
  EXPECT_EQ(item.Width, 120);
  EXPECT_EQ(item.Height, 150);
  EXPECT_EQ(item.Colour, "B1   "_cp);
  EXPECT_EQ(item.Next, 2);
  EXPECT_EQ(entry.Prev, 1);
  EXPECT_EQ(entry.Next, 0);
  EXPECT_EQ(area, 18000);
  EXPECT_EQ(pieces, 1);

  Summary(head);
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(Row(14), " 120.00 x 150.00   B1     ");
}

// Before the first key the width of the first line is selected, with the
// cursor on it. The blank keeps a value to edit, a comma is a decimal
// separator and an accented letter begins a colour.
TEST_F(BlindEditorTest, SelectedAtOnceAndTypedAsInSlovakia) {
  std::int32_t head = AddChain({{120, 150, "1"}});
  // Space opens the width with its 120 and Enter keeps it; the other two fields are typed over.
  Edit(head, "Space Enter \"80,5\" Enter \"Čb\" Enter Esc");
  const Screen& first = terminal().screensAtKeys().front();
  EXPECT_EQ(first.at(54, 14).attr, 0x40) << "the width in the selected colours";
  EXPECT_EQ(first.at(63, 14).attr, 0x7F) << "the height in the line's colours";
  EXPECT_FALSE(first.cursorHidden);
  EXPECT_EQ(first.cursorColumn, 54);
  EXPECT_EQ(first.cursorRow, 14);
  BlindItem item = Record(head);
  EXPECT_EQ(item.Width, 120);
  EXPECT_EQ(item.Height, 80.5);
  EXPECT_EQ(item.Colour, "Čb   "_cp);
  EXPECT_TRUE(ConsoleScreen().cursorHidden) << "hidden again when the window is left";
}

// Esc in the middle of typing keeps the size or colour from before; a size
// that is no number is refused, and the cursor stays on it.
TEST_F(BlindEditorTest, EscAndAnUnreadableSizeKeepTheValue) {
  std::int32_t head = AddChain({{120, 150, "Biela"}});
  // Esc during typing restores 120 and moves on to the height, so the refused "1,2,3" and then
  // "160" are both typed there. The first Esc after "Cie" ends the typing, the second the editor.
  Edit(head, "\"77\" Esc \"1,2,3\" Enter \"160\" Enter \"Cie\" Esc Esc");
  BlindItem item = Record(head);
  EXPECT_EQ(item.Width, 120);
  EXPECT_EQ(item.Height, 160);
  EXPECT_EQ(item.Colour, "Biela"_cp);
  bool refused = false;
  for (const std::string& m : terminal().messagesAtWaits()) refused = refused || m.find("Nesprávne číslo") != m.npos;
  EXPECT_TRUE(refused);
}

// The keys stop at the colour without leaving the line, so the sizes are saved but the record
// stays last in its chain and is not totalled.
TEST_F(BlindEditorTest, BlindTypedOnTheEntryLineStaysTheEntryLine) {
  std::int32_t head = Edit(0, "\"120\" Enter \"150\" Enter Esc");
  EXPECT_EQ(Record(head).Height, 150);
  EXPECT_EQ(Record(head).Width, 120);
  EXPECT_EQ(Record(head).Next, 0);
  Summary(head);
  EXPECT_EQ(pieces, 0);
  EXPECT_EQ(area, 0);
}

TEST_F(BlindEditorTest, DownWithoutColourIsRefused) {
  // Two Downs go from width to colour; the third would leave the line and append a record, which
  // needs a colour first.
  std::int32_t head = Edit(0, "Down Down Down Esc");
  EXPECT_EQ(Count(), 2);
  EXPECT_TRUE(MessageShown());
  EXPECT_EQ(Record(head).Next, 0);
}

TEST_F(BlindEditorTest, DeletingTheFirstItemMakesTheSecondTheStart) {
  std::int32_t head = AddChain({{120, 150, "B1"}, {50, 60, "W"}});
  std::int32_t result = Edit(head, "Del Esc");
  // The caller has to store the returned start: the old first record stays in the file, marked as
  // deleted and with both links cleared.
  EXPECT_EQ(result, head + 1);
  EXPECT_EQ(Record(head).Deleted, 1);
  EXPECT_EQ(Record(head).Prev, 0);
  EXPECT_EQ(Record(head).Next, 0);
  EXPECT_EQ(Record(head + 1).Prev, 0);
  EXPECT_EQ(area, 5000);
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(Row(14), "  50.00 x  60.00   W      ");
}

TEST_F(BlindEditorTest, DeletingAMiddleItemRelinksItsNeighbours) {
  std::int32_t head = AddChain({{120, 150, "B1"}, {50, 60, "W"}, {100, 100, "C"}});
  // Three Downs make one line, so Del falls on the second blind. What remains is 18000 + 10000 =
  // 28000.
  EXPECT_EQ(Edit(head, "Down Down Down Del Esc"), head);
  EXPECT_EQ(Record(head).Next, head + 2);
  EXPECT_EQ(Record(head + 2).Prev, head);
  Summary(head);
  EXPECT_EQ(pieces, 2);
  EXPECT_EQ(area, 28000);
}

TEST_F(BlindEditorTest, DeletingAnItemWithADamagedBackLinkKeepsTheChain) {
  // The third blind's link back is damaged: past the end of the file, or
  // into another order's chain. Deleting it still relinks its own neighbours.
  for (int damage : {0, 1}) {
    SCOPED_TRACE(damage);
    std::filesystem::remove("zaluzie.dat");
    std::int32_t other = AddChain({{70, 70, "X"}});
    std::int32_t head = AddChain({{120, 150, "B1"}, {50, 60, "W"}, {100, 100, "C"}});
    std::int32_t third = head + 2, entry = head + 3;
    BlindItem damaged = Record(third);
    // The other order holds records 1 and 2, so this chain is 3 to 6 and the file has 7 records:
    // 999 is outside it, while 1 is a valid index in the wrong chain.
    damaged.Prev = damage == 0 ? 999 : other;
    std::string bytes = ReadFile("zaluzie.dat");
    BlindItemBytes b = EncodeBlindItem(damaged);
    bytes.replace(static_cast<std::size_t>(third) * kBlindItemSize, kBlindItemSize,
                  std::string(reinterpret_cast<const char*>(b.data()), b.size()));
    WriteFile("zaluzie.dat", bytes);
    BlindItem otherBefore = Record(other);

    EXPECT_EQ(Edit(head, "Down*6 Del Esc"), head);
    EXPECT_EQ(Record(third).Deleted, 1);
    // The predecessor must be the record the chain was walked through, not the one named by the
    // damaged Prev; following that link would change the other order's record or miss the file.
    EXPECT_EQ(Record(head + 1).Next, entry);
    EXPECT_EQ(Record(entry).Prev, head + 1);
    EXPECT_EQ(Record(other).Next, otherBefore.Next);  // the other order's chain is untouched
    Summary(head);
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(area, 23000);
  }
}

// Del on the entry line only clears that line: the blinds before it stay
// the order's, and the line stays the chain's last record.
TEST_F(BlindEditorTest, DelOnTheEntryLineOnlyClearsIt) {
  struct Case {
    const char* name;
    std::vector<Blind> blinds;
    const char* keys;  // to the entry line, something typed there, Del
    int pieces;
    double area;
  } cases[] = {
      {"only the entry line", {}, "\"120\" Enter \"150\" Enter Del Esc", 0, 0},
      {"after two blinds", {{120, 150, "B1"}, {50, 60, "W"}}, "Down*6 \"80\" Enter \"90\" Enter Del Esc", 2, 23000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("zaluzie.dat");
    std::int32_t head = c.blinds.empty() ? Edit(0, "Esc") : AddChain(c.blinds);
    const std::int32_t entry = head + static_cast<std::int32_t>(c.blinds.size());
    const std::int32_t records = Count();
    EXPECT_EQ(Edit(head, c.keys), head);
    EXPECT_EQ(Count(), records) << "nothing appended";
    const BlindItem line = Record(entry);
    EXPECT_EQ(line.Deleted, 0);
    EXPECT_EQ(line.Next, 0);
    EXPECT_EQ(line.Prev, c.blinds.empty() ? 0 : entry - 1);
    EXPECT_EQ(line.Width, 0);
    EXPECT_EQ(line.Height, 0);
    EXPECT_EQ(line.Colour, ShortString::Repeat(5, ' '));
    if (!c.blinds.empty()) {
      EXPECT_EQ(Record(entry - 1).Next, entry);
    }
    // The editor's own totals come first; the Summary below works them out again from the file, so
    // both must agree.
    EXPECT_EQ(pieces, c.pieces) << "while the editor runs";
    EXPECT_EQ(area, c.area);
    Summary(head);
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(area, c.area);
  }
  // The entry line's Next is 0; taking that as a neighbour to relink would write into record 0.
  EXPECT_EQ(Record(0).Width, 0);  // the reserved record stays untouched
  EXPECT_EQ(Record(0).Next, 0);
}

TEST_F(BlindEditorTest, CtrlTabEscAndUpOnTheFirstFieldEnd) {
  std::int32_t head = AddChain({{120, 150, "B1"}});
  for (const char* keys : {"C-d \"x\"", "Tab \"x\"", "Esc \"x\"", "Up \"x\""}) {
    PushKeys(keys);
    EXPECT_EQ(BlindItemsEditor(LongToText(head, 0), false, area, pieces), head) << keys;
    // The "x" left in the queue proves that the editor ended on the key before it. It is then read
    // away so the next round starts with an empty queue.
    EXPECT_EQ(terminal().keysLeft(), 1u) << keys;
    ReadKeyCode();  // the key after the end
  }
  EXPECT_EQ(Count(), 3);
}

TEST_F(BlindEditorTest, LoopingChainIsFollowedOnceAndReported) {
  std::int32_t head = AddChain({{120, 150, "B1"}, {50, 60, "W"}});
  BlindItem second = Record(head + 1);
  // The links now run 1, 2, 1, and the entry line in record 3 can no longer be reached.
  second.Next = head;  // back to the start instead of the entry line
  std::string bytes = ReadFile("zaluzie.dat");
  BlindItemBytes b = EncodeBlindItem(second);
  bytes.replace(static_cast<std::size_t>(head + 1) * kBlindItemSize, kBlindItemSize,
                std::string(reinterpret_cast<const char*>(b.data()), b.size()));
  WriteFile("zaluzie.dat", bytes);

  Summary(head);
  EXPECT_TRUE(MessageShown());
  EXPECT_LE(pieces, Count());
  EXPECT_EQ(ReadFile("zaluzie.dat"), bytes);

  // The editor opens the order and pages round the loop without end.
  EXPECT_EQ(Edit(head, "Down*12 Esc"), head);
}

TEST_F(BlindEditorTest, LinkPastTheEndOfTheFileEndsTheChainThere) {
  std::int32_t head = AddChain({{120, 150, "B1"}, {50, 60, "W"}});
  BlindItem first = Record(head);
  first.Next = 999;
  std::string bytes = ReadFile("zaluzie.dat");
  BlindItemBytes b = EncodeBlindItem(first);
  bytes.replace(static_cast<std::size_t>(head) * kBlindItemSize, kBlindItemSize,
                std::string(reinterpret_cast<const char*>(b.data()), b.size()));
  WriteFile("zaluzie.dat", bytes);

  Summary(head);
  EXPECT_TRUE(MessageShown());
  // The chain ends at its first record, and the last record counts as the entry line, so its 120 x
  // 150 is not totalled.
  EXPECT_EQ(pieces, 0);

  // In the editor the damaged record is the chain's last; Down from it links a new entry line.
  std::int32_t count = Count();
  // The record has a colour, so the third Down is allowed and appends record 4, replacing the link
  // to 999.
  EXPECT_EQ(Edit(head, "Down Down Down Esc"), head);
  EXPECT_EQ(Record(head).Next, count);
  EXPECT_EQ(Record(count).Prev, head);
}

TEST_F(BlindEditorTest, ChainStartOutsideTheFile) {
  AddChain({{120, 150, "B1"}});
  EXPECT_EQ(Summary(500), 500);
  EXPECT_TRUE(MessageShown());
  EXPECT_EQ(pieces, 0);
  std::int32_t count = Count();
  EXPECT_EQ(Edit(-4, "Esc"), count);  // the order starts a chain of its own
}

TEST_F(BlindEditorTest, FileThatCannotBeOpenedIsReportedAndTheStartKept) {
  // A folder with the file's name makes opening it fail.
  std::filesystem::create_directory(folder.work() / "zaluzie.dat");
  PushKeys("\"x\"");
  EXPECT_EQ(BlindItemsEditor("7"_cp, false, area, pieces), 7);
  EXPECT_EQ(area, -1);
  EXPECT_EQ(pieces, -1);
  EXPECT_EQ(terminal().keysLeft(), 1u);  // the message waits for a key without taking it
  EXPECT_TRUE(std::filesystem::is_directory(folder.work() / "zaluzie.dat"));
}

}  // namespace
