/*
 * Checks the drawing of frames, backdrop, banner and message line by reading the cells of a
 * simulated 80 by 25 screen. The window, the colours and the cursor are shared state that each
 * drawing call may move, so tests set them first and check afterwards what was put back. Scripted
 * keys stand in for the user and a simulated clock for the pauses, which lets the tests measure
 * how long a message stood and whether it took the key it waited for.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include <string>

#include "support/reset_state.h"
#include "terminal/console.h"
#include "text/cp852.h"

namespace {

// The suffix turns the UTF-8 literal into code page text of one byte per character, so size()
// counts 73 screen columns.
const ShortString kLegend = " F1-Help F2-Zakázka F3-Číselníky F4-Mzdy F5-Zostavy F6-Option F7-Disk_op "_cp;

// Takes a string rather than a char because a line-drawing character is several bytes long in
// UTF-8.
std::string Times(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string U(const ShortString& s) { return cp852::ToUtf8(s); }

class WindowTest : public ScreenTest {
 protected:
  // Fills a whole screen row with one character in one attribute.
  static void FillRow(int row, std::uint8_t ch, std::uint8_t attr) {
    // Writes the cells directly, which leaves the window, the cursor and the current colours as
    // they were.
    for (int x = 1; x <= 80; ++x) ConsoleScreen().at(x, row) = Cell{ch, attr};
  }
  void DrawMainFrame() {
    SetColors(1, 14);
    SetActiveWindow(1, 1, 80, 25);
    // The frame ends at row 24 and keeps row 25 free for messages. Afterwards the window is the
    // inside, columns 2 to 79 and rows 2 to 23.
    DrawFrame(1, 1, 80, 24, kLegend, CreditText(), 1);
  }
  void ExpectWindow(int x1, int y1, int x2, int y2) {
    EXPECT_EQ(CurrentWindow.x1, x1);
    EXPECT_EQ(CurrentWindow.y1, y1);
    EXPECT_EQ(CurrentWindow.x2, x2);
    EXPECT_EQ(CurrentWindow.y2, y2);
  }
};

TEST_F(WindowTest, MainFrameLegendCreditAndBlueInside) {
  DrawMainFrame();
  ASSERT_EQ(kLegend.size(), 73u);
  int creditLength = static_cast<int>(CreditText().size());
  // Between the corners are 78 cells: 2 dashes, 73 characters of legend and 3 dashes.
  EXPECT_EQ(Row(1), "┌──" + U(kLegend) + "───┐");
  EXPECT_EQ(Row(24), "└" + Times("─", 78 - creditLength - 2) + U(CreditText()) + "──┘");
  EXPECT_EQ(Text(78 - creditLength, 24, creditLength), U(CreditText()));  // last character in column 77
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(Row(row), "│" + std::string(78, ' ') + "│") << row;
  for (int row = 1; row <= 24; ++row)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(At(x, row).attr, 0x1E) << x << "," << row;
  ExpectWindow(2, 2, 79, 23);
  EXPECT_EQ(ConsoleScreen().cursorColumn, 2);
  EXPECT_EQ(ConsoleScreen().cursorRow, 2);
}

TEST_F(WindowTest, TitleStartRoundsHalvesToEven) {
  struct Case {
    int x2, titleLength, column;
  };
  // (1,1,80,24) with 74 characters: 5 / 2 gives 2, so column 3; 7 / 2 gives 4.
  for (const Case& c : {Case{80, 74, 3}, Case{80, 73, 4}, Case{20, 12, 5}, Case{20, 14, 3}, Case{20, 0, 10}}) {
    // A frame leaves the window narrowed to its inside, so each case needs a fresh state.
    ResetAllState();
    ShortString title = ShortString::Repeat(static_cast<std::size_t>(c.titleLength), 'T');
    DrawFrame(1, 1, c.x2, 10, title, ""_cp, 1);
    EXPECT_EQ(Text(c.column, 1, c.titleLength), std::string(static_cast<std::size_t>(c.titleLength), 'T'))
        << c.x2 << "/" << c.titleLength;
    EXPECT_EQ(Text(c.column - 1, 1, 1), c.column == 2 ? "┌" : "─") << c.x2 << "/" << c.titleLength;
    EXPECT_EQ(Text(c.column + c.titleLength, 1, 1), "─") << c.x2 << "/" << c.titleLength;
  }
}

TEST_F(WindowTest, FrameWithAnEmptyInsideDrawsCornersAndSides) {
  // The dots are markers: each four-cell check takes in one neighbour on either side of the frame,
  // and a stray write would replace a dot.
  for (int row = 1; row <= 25; ++row) FillRow(row, '.', 0x07);
  DrawFrame(10, 5, 11, 8, ""_cp, ""_cp, 2);
  EXPECT_EQ(Text(9, 5, 4), ".┌┐.");
  EXPECT_EQ(Text(9, 6, 4), ".││.");
  EXPECT_EQ(Text(9, 7, 4), ".││.");
  EXPECT_EQ(Text(9, 8, 4), ".└┘.");
  EXPECT_EQ(Row(4), std::string(80, '.'));
  EXPECT_EQ(Row(9), std::string(80, '.'));
}

TEST_F(WindowTest, BackdropWrites79CopiesAndScrollsOnce) {
  DrawMainFrame();
  FillBackdrop(" Lamelio evidencia "_cp);
  std::string written = Times(" Lamelio evidencia ", 79);
  ASSERT_EQ(written.size(), 1501u);
  // 72 x 20 cells hold 1440; the first row's 72 went up and out, 61 are on the bottom row.
  std::string inset;
  for (int row = 3; row <= 22; ++row) inset += Text(5, row, 72);
  // After the scroll the first 72 characters are gone, and the other 1429 fill 19 rows and 61
  // cells of the last. The remaining 11 cells are blank.
  EXPECT_EQ(inset, written.substr(72) + std::string(11, ' '));
  EXPECT_EQ(Text(5, 22, 61), written.substr(1440));
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(Text(2, row, 3), "   ");
    EXPECT_EQ(Text(77, row, 3), "   ");
    for (int x = 5; x <= 76; ++x) ASSERT_EQ(At(x, row).attr, 0x17) << x << "," << row;  // light grey on blue
  }
  EXPECT_EQ(Row(2), "│" + std::string(78, ' ') + "│");
  EXPECT_EQ(Row(23), "│" + std::string(78, ' ') + "│");
  ExpectWindow(5, 3, 76, 22);
  EXPECT_EQ(TextAttribute(), 0x1E);
}

// Each message stands alone on the line: nothing of a longer one before
// it, as of the copy's bar after a refused restore, stays beside it.
TEST_F(WindowTest, StandingMessageClearsTheTailOfALongerOne) {
  // The window ends at row 10, so this also shows that the message goes to screen row 25 and that
  // window and cursor come back.
  SetActiveWindow(10, 5, 30, 10);
  SetColors(1, 14);
  ShowMessage("Copy ARCHIV.EXE ╝╝╝╝╝╝╝╝╝╝ 100 %"_cp, message_mode::kStand);
  ShowMessage("xy"_cp, message_mode::kStand);
  EXPECT_EQ(Row(25), " xy" + std::string(77, ' '));
  for (int x = 2; x <= 79; ++x) ASSERT_EQ(At(x, 25).attr, 0x0E) << x;
  EXPECT_EQ(At(2, 25).attr, 0x0E);  // the caller's text colour on black
  ExpectWindow(10, 5, 30, 10);
  EXPECT_EQ(ConsoleScreen().cursorColumn, 10);
  EXPECT_EQ(ConsoleScreen().cursorRow, 5);
  EXPECT_EQ(TextAttribute() & 0x70, 0);  // the background stays black
  EXPECT_EQ(terminal().clockMs(), 0);
}

TEST_F(WindowTest, WaitingMessageRestoresItsCellsAndLeavesTheKey) {
  // Digits and attributes vary along the row, so a cell restored in the wrong place would show up
  // in the comparison.
  for (int x = 1; x <= 80; ++x)
    ConsoleScreen().at(x, 25) = Cell{static_cast<std::uint8_t>('0' + x % 10), static_cast<std::uint8_t>(x)};
  Screen before = ConsoleScreen();
  SetColors(3, 15);
  // "snap" records the screen during the wait and is no key itself; just Enter is left to end the
  // wait.
  PushKeys("snap Enter");
  ShowMessage("Hello"_cp, message_mode::kWaitKey);

  ASSERT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_EQ(terminal().snapshots()[0][24], "1Hello" + std::string(73, ' ') + "0");
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(At(x, 25), before.at(x, 25)) << x;
  EXPECT_EQ(terminal().keysLeft(), 1u);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 13);
  EXPECT_EQ(terminal().clockMs(), 0);
  // Reading Enter above answered the first message, so the same text is shown again, and with the
  // queue empty the wait has to throw.
  EXPECT_THROW(ShowMessage("Hello"_cp, message_mode::kWaitKey), KeysRanOut);  // it waits for one
}

// Two failures of one action (the blinds file and the table on a
// write-protected disk) tell the same message once: it comes again only
// after the user has answered it, and another text is always shown.
TEST_F(WindowTest, AWaitingMessageRepeatedBeforeAnyKeyIsShownOnce) {
  PushKeys("Enter Enter");
  // Counts the waits that took place, so a message skipped as a repeat leaves the number
  // unchanged.
  auto shown = [&] { return terminal().messagesAtWaits().size(); };
  ShowMessage("Disk"_cp, message_mode::kWaitKey);
  ShowMessage("Disk"_cp, message_mode::kWaitKey);
  EXPECT_EQ(shown(), 1u);
  ShowMessage("Disk"_cp, message_mode::kStand);  // standing and timed messages are not counted
  ShowMessage("Disk"_cp, message_mode::kWaitKey);
  EXPECT_EQ(shown(), 1u);
  ShowMessage("Other"_cp, message_mode::kWaitKey);
  EXPECT_EQ(shown(), 2u);
  EXPECT_EQ(ReadKeyCode(), 13);  // the answer
  // The second Enter is still queued and ends this wait, again without being read.
  ShowMessage("Other"_cp, message_mode::kWaitKey);
  EXPECT_EQ(shown(), 3u);
  DiscardWaitingKeys();  // a key thrown away was answered too
  PushKeys("Enter");
  ShowMessage("Other"_cp, message_mode::kWaitKey);
  EXPECT_EQ(shown(), 4u);
}

TEST_F(WindowTest, ClearingBlanksColumnsTwoTo79AndRestoresNothing) {
  FillRow(25, 'X', 0x2A);
  SetColors(1, 14);
  ShowMessage(""_cp, message_mode::kClear);
  EXPECT_EQ(Row(25), "X" + std::string(78, ' ') + "X");
  EXPECT_EQ(At(1, 25).attr, 0x2A);
  EXPECT_EQ(At(80, 25).attr, 0x2A);
  for (int x = 2; x <= 79; ++x) ASSERT_EQ(At(x, 25).attr, 0x0E) << x;
  EXPECT_EQ(terminal().clockMs(), 20);

  // With a text, its length of cells comes back after the pause.
  FillRow(25, 'X', 0x2A);
  ShowMessage("abc"_cp, message_mode::kClear);
  // Column 1 was never touched and the three cells under "abc" came back, which makes four X;
  // columns 5 to 79 stay blank.
  EXPECT_EQ(Row(25), "XXXX" + std::string(75, ' ') + "X");
}

// The message line holds 78 characters, columns 2 to 79; a longer text is
// cut there rather than run into column 80 and scroll the whole screen.
TEST_F(WindowTest, OverlongMessageIsCutAtColumn79AndScrollsNothing) {
  // Row 1 is filled because a scroll of the whole screen would push it out, which row 25 alone
  // might not reveal.
  FillRow(1, 'T', 0x1E);
  FillRow(25, 'X', 0x2A);
  ShowMessage(ShortString::Repeat(100, 'm'), message_mode::kStand);
  EXPECT_EQ(Row(1), std::string(80, 'T'));
  EXPECT_EQ(Row(25), "X" + std::string(78, 'm') + "X");

  FillRow(25, 'X', 0x2A);
  ShowMessage(ShortString::Repeat(100, 'm'), 1);
  EXPECT_EQ(Row(1), std::string(80, 'T'));
  EXPECT_EQ(Row(25), std::string(80, 'X')) << "every cell comes back";
}

TEST_F(WindowTest, TimedMessageStandsForItsTimeThenTheRowComesBack) {
  std::ostringstream log;
  terminal().setLogOutput(&log);
  FillRow(25, '-', 0x07);
  ShowMessage("Hi"_cp, 40);
  EXPECT_EQ(terminal().clockMs(), 400);
  EXPECT_EQ(log.str(), "@0 delay 400 | -Hi" + std::string(76, ' ') + "-\n");
  EXPECT_EQ(Row(25), std::string(80, '-'));
  // A positive mode counts hundredths of a second, so 40 gave 400 ms. Here -5 waits 50 ms, and the
  // clock reaches 450.
  ShowMessage("Hi"_cp, -5);  // other negative modes wait too
  EXPECT_EQ(terminal().clockMs(), 450);
  EXPECT_EQ(Row(25), std::string(80, '-'));
}

TEST_F(WindowTest, MessageTicksOnlyWhileBeepIsOn) {
  ShowMessage("a"_cp, 1);
  EXPECT_EQ(terminal().log(), (std::vector<std::string>{"@0 delay 10 |  a"}));
  MessageBeepOn = true;
  ShowMessage("b"_cp, 1);
  // The beep comes before the pause and takes its own 3 ms, so the second delay starts at 13
  // rather than 10.
  EXPECT_EQ(terminal().log(), (std::vector<std::string>{"@0 delay 10 |  a", "@10 beep 500 Hz 3 ms", "@13 delay 10 |  b"}));
}

TEST_F(WindowTest, SetColorsChangesOnlyTheColoursInRange) {
  struct Case {
    std::uint8_t before;
    int background, foreground;
    std::uint8_t after;
  };
  // Values 0 to 15 are accepted and others leave that colour alone. A background keeps its low
  // three bits, so 9 becomes 1 and 15 becomes 7. The top bit of the attribute survives: 9E with 2
  // and 4 gives 24 plus 80, which is A4.
  const Case cases[] = {
      {0x1E, 0, 65535, 0x0E}, {0x1E, 16, 3, 0x13},  {0x07, 9, 14, 0x1E}, {0x17, 8, 16, 0x07},
      {0x9E, 2, 4, 0xA4},     {0x07, 15, 15, 0x7F}, {0x25, -1, -1, 0x25},
  };
  for (const auto& c : cases) {
    SetTextAttribute(c.before);
    SetColors(c.background, c.foreground);
    EXPECT_EQ(TextAttribute(), c.after) << c.background << "," << c.foreground;
  }
}

TEST_F(WindowTest, ExitBannerOnABlackScreen) {
  DrawMainFrame();
  FillBackdrop(" Lamelio evidencia "_cp);
  // The backdrop left the window at its inset, and the banner is to have the whole screen.
  SetActiveWindow(1, 1, 80, 25);
  ShowExitBanner("   Lamelio 4.1"_cp, "1995"_cp);
  // The title takes 15 columns: these 14 characters get one blank, and the 19 letters further down
  // are cut after O.
  std::string line = "   Lamelio 4.1 " + U(BannerCreditText()) + "1995.";
  int length = static_cast<int>(cp852::FromUtf8(line).size());
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(Row(row), row == 2 ? line + std::string(static_cast<std::size_t>(80 - length), ' ') : std::string(80, ' '))
        << row;
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(At(x, 2).attr, x <= length ? 0x1E : 0x0E) << x;
  EXPECT_EQ(At(1, 1).attr, 0x0E);
  EXPECT_EQ(ConsoleScreen().cursorColumn, 1);
  EXPECT_EQ(ConsoleScreen().cursorRow, 3);

  ShowExitBanner("ABCDEFGHIJKLMNOPQRS"_cp, "2000"_cp);
  EXPECT_EQ(Text(1, 2, 16), "ABCDEFGHIJKLMNO" + U(BannerCreditText()).substr(0, 1));
}

TEST_F(WindowTest, CellsAreReadAndWrittenRelativeToTheWindow) {
  SetActiveWindow(11, 6, 20, 9);
  GotoXY(3, 2);
  // The attribute comes before the character here, the reverse of the order in Cell. Column 2 of a
  // window starting at 11 is screen column 12.
  WriteScreenCell(2, 1, 0x4F, 0xA6);
  EXPECT_EQ(At(12, 6), (Cell{0xA6, 0x4F}));
  std::uint8_t attr = 0;
  EXPECT_EQ(ReadScreenCell(2, 1, attr), 0xA6);
  EXPECT_EQ(attr, 0x4F);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(WindowTest, TextWrapsScrollsAndIgnoresPositionsOutside) {
  SetColors(1, 7);
  SetActiveWindow(11, 6, 14, 7);  // 4 x 2 cells
  GotoXY(5, 1);                   // outside: the cursor stays
  EXPECT_EQ(WhereX(), 1);
  // Ten letters overrun the 8 cells, so "abcd" scrolls out and "ij" lands on the second row.
  WriteText("abcdefghij"_cp);
  EXPECT_EQ(Text(11, 6, 4), "efgh");
  EXPECT_EQ(Text(11, 7, 4), "ij  ");
  EXPECT_EQ(At(14, 7).attr, 0x17);  // scrolled in blank in the current background
  GotoXY(1, 1);
  // The inserted row pushes "efgh" down and "ij" out of the window, so the deletion that follows
  // brings back only "efgh".
  InsertRow();
  EXPECT_EQ(Text(11, 6, 4), "    ");
  EXPECT_EQ(Text(11, 7, 4), "efgh");
  DeleteRow();
  EXPECT_EQ(Text(11, 6, 4), "efgh");
  EXPECT_EQ(Text(11, 7, 4), "    ");
  EXPECT_EQ(Text(10, 6, 1), " ");  // nothing outside the window moved
}

}  // namespace
