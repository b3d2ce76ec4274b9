/*
 * Checks the help window against small help files written for each test. A test writes help.dat in
 * a scratch folder, runs the help with a key script on a fresh terminal and then compares the
 * screens kept at each key with the expected pages. Missing chapters are seen through the recorded
 * delays, since the message is shown during a short pause, and the keys left unread tell which key
 * closed the window. The file must be written before the help is shown.
 */
#include "help/help.h"
#include "help/help_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings_record.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "support/screen_text.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

// Page "Strana n" with the given text lines, as the window shows it.
std::vector<std::string> Page(int number, const std::vector<std::string>& lines) {
  // The empty second row is the gap between the page number and the text; each line of text is
  // indented by two blanks.
  std::vector<std::string> rows = {"Strana " + std::to_string(number), ""};
  for (const std::string& line : lines) rows.push_back("  " + line);
  return rows;
}

const std::string kMessage = " Nenašiel som danú kapitolu v HELP súbore";

class HelpTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // These give the attributes 0x0F for normal text and 0x7E for highlighted text, which the
    // caret test compares.
    Settings.PNHELP = 0, Settings.FNHELP = 15, Settings.PVHELP = 7, Settings.FVHELP = 14;
    SetActiveWindow(1, 1, 80, 25);
  }
  // help.dat from UTF-8 lines, in code page 852 with CR LF ends.
  void WriteHelp(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteFile(dir.work() / "help.dat", cp852::FromUtf8(text));
  }
  // Each call gets its own terminal, so screens, delays and unread keys count for this call alone.
  ScriptedTerminal& Show(const std::string& keys, std::int16_t chapter = 0) {
    ScriptedTerminal& fresh = FreshTerminal();
    PushKeys(keys);
    ShowHelp(chapter);
    return fresh;
  }

  ScratchFolder dir;
};

TEST_F(HelpTest, PagesThroughChaptersAndPastTheLast) {
  WriteHelp({"@  0", "Hlavné menu", "@  1", "Zákazky", "druhý riadok", "@  2", "Číselníky", "@"});
  // The third PgDn asks for chapter 3, which the file lacks.
  ScriptedTerminal& t = Show("PgDn PgDn PgDn PgUp Esc");
  ASSERT_EQ(t.screensAtKeys().size(), 5u);
  EXPECT_EQ(HelpRows(t.screensAtKeys()[0]), Page(0, {"Hlavné menu"}));
  EXPECT_EQ(HelpRows(t.screensAtKeys()[1]), Page(1, {"Zákazky", "druhý riadok"}));
  EXPECT_EQ(HelpRows(t.screensAtKeys()[2]), Page(2, {"Číselníky"}));
  // Chapter 3 is missing: the message for 0.4 s, then an empty page numbered 2.
  ASSERT_EQ(t.delays().size(), 1u);
  EXPECT_EQ(t.delays()[0].milliseconds, 400);
  EXPECT_EQ(t.delays()[0].messageLine, kMessage);
  EXPECT_EQ(HelpRows(t.screensAtKeys()[3]), (std::vector<std::string>{"Strana 2"}));
  // PgUp counts from the number on the empty page, so it goes from 2 to 1 and not back to 2.
  EXPECT_EQ(HelpRows(t.screensAtKeys()[4]), Page(1, {"Zákazky", "druhý riadok"}));
  EXPECT_EQ(t.keysLeft(), 0u);

  EXPECT_NE(ScreenRowText(t.screensAtKeys()[0], 3).find(" Help programu LAMELIO "), std::string::npos);
  EXPECT_NE(ScreenRowText(t.screensAtKeys()[0], 22).find(" PgUp-Dopredu PgDn-Dozadu ESC-Koniec    "),
            std::string::npos);
}

TEST_F(HelpTest, PgUpOnChapterZeroAndALetterShowTheSameChapterAgain) {
  WriteHelp({"@  0", "Hlavné menu", "@  1", "Zákazky", "@"});
  ScriptedTerminal& t = Show("PgUp \"x\" Enter");
  ASSERT_EQ(t.screensAtKeys().size(), 3u);
  // There is no chapter before 0, so PgUp stays there without the message.
  EXPECT_EQ(HelpRows(t.screensAtKeys()[1]), Page(0, {"Hlavné menu"}));
  EXPECT_EQ(HelpRows(t.screensAtKeys()[2]), Page(0, {"Hlavné menu"}));
  EXPECT_TRUE(t.delays().empty());
}

TEST_F(HelpTest, EnterEscAndBlankLeaveButExtendedKeysDoNot) {
  WriteHelp({"@  0", "text", "@"});
  for (const char* key : {"Enter", "Esc", "Space"}) {
    // The extra Esc must remain unread, which proves that the key before it closed the window.
    ScriptedTerminal& t = Show(std::string(key) + " Esc");
    EXPECT_EQ(t.keysLeft(), 1u) << key;
  }
  ScriptedTerminal& t = Show("F10 Down Esc");
  // Both extended keys are passed over and the Esc is used to leave.
  EXPECT_EQ(t.keysLeft(), 0u);
}

TEST_F(HelpTest, CaretsHighlightTheNextCharacterAndAreNotShown) {
  WriteHelp({"@  0", "Kláves ^F^1 otvorí help^", "@"});
  Show("Esc");
  const Screen& s = terminal().screensAtKeys()[0];
  EXPECT_EQ(TrimRight(ScreenRowText(s, 6, 4, 75)), "  Kláves F1 otvorí help");
  const std::uint8_t normal = 0x0F, highlighted = 0x7E;
  // Text starts at column 4. Two blanks, "Kláves" and a blank take 9 columns, which puts F and 1
  // at columns 13 and 14. The carets take up no column.
  for (int x = 4; x <= 4 + 22; ++x) {
    bool isKey = x == 4 + 9 || x == 4 + 10;
    EXPECT_EQ(s.at(x, 6).attr, isKey ? highlighted : normal) << "column " << x;
  }
  EXPECT_EQ(s.at(4 + 23, 6).attr, normal) << "a caret at the line end highlights nothing";
}

TEST_F(HelpTest, HeaderOnTheLastLineCountsAsMissing) {
  WriteHelp({"@  0", "jediná kapitola"});
  // The header is there, but as the file's last line it is not found.
  WriteFile(dir.work() / "help.dat", ReadFile(dir.work() / "help.dat") + "@  1");  // no line end after it
  ScriptedTerminal& t = Show("PgDn Esc");
  ASSERT_EQ(t.delays().size(), 1u);
  // After the miss on chapter 1 the page number falls back to 0, with no text.
  EXPECT_EQ(HelpRows(t.screensAtKeys()[1]), (std::vector<std::string>{"Strana 0"}));
}

TEST_F(HelpTest, TheFilesLastLineIsNeverShown) {
  // Without a closing "@" line the last line of text is lost, so a help file needs that line.
  WriteFile(dir.work() / "help.dat", "@  0\r\nprvy\r\nposledny");
  ScriptedTerminal& t = Show("Esc");
  EXPECT_EQ(HelpRows(t.screensAtKeys()[0]), Page(0, {"prvy"}));
}

TEST_F(HelpTest, ChaptersAreFoundByCharactersTwoToFour) {
  // The first character is not compared; only a line starting with "@" ends a chapter.
  WriteHelp({"@  0", "nula", "#  1", "jedna", "@  2", "dva", "@"});
  ScriptedTerminal& t = Show("Esc", 1);
  EXPECT_EQ(HelpRows(t.screensAtKeys()[0]), Page(1, {"jedna"}));
}

TEST_F(HelpTest, LongChaptersScrollAndLongLinesWrap) {
  std::vector<std::string> lines = {"@  0"};
  for (int i = 1; i <= 15; ++i) lines.push_back("riadok " + std::to_string(i));
  // The window is 72 columns wide, so 2 blanks and 70 letters fill a row and "bcd" wraps without
  // an indent.
  lines.push_back(std::string(70, 'a') + "bcd");  // 2 + 73 characters: 3 go to the next row
  lines.push_back("@");
  WriteHelp(lines);
  ScriptedTerminal& t = Show("Esc");
  std::vector<std::string> rows = HelpRows(t.screensAtKeys()[0]);
  // 15 lines fill rows 3 to 17; the long one takes rows 18 and one more, so the
  // page moves up twice: "Strana 0" and the empty row are gone.
  ASSERT_EQ(rows.size(), 17u);
  // Two heading rows, 15 lines and the two rows of the long line make 19; with the empty row the
  // cursor ends on that is 20, two more than the window's 18. HelpRows then drops the empty row,
  // which leaves 17.
  EXPECT_EQ(rows[0], "  riadok 1");
  EXPECT_EQ(rows[14], "  riadok 15");
  EXPECT_EQ(rows[15], "  " + std::string(70, 'a'));
  EXPECT_EQ(rows[16], "bcd");
}

TEST_F(HelpTest, MissingHelpFileShowsTheMessageAndReturns) {
  // No file is written first, so the scratch folder has no help.dat.
  ScriptedTerminal& t = Show("\"x\" Esc");
  ASSERT_EQ(t.delays().size(), 1u);
  EXPECT_EQ(t.delays()[0].messageLine, kMessage);
  EXPECT_EQ(t.keysLeft(), 2u) << "no key is read";
  // No key was waited for and so no screen was kept; the check looks at the console as it was
  // left.
  EXPECT_NE(ScreenRowText(ConsoleScreen(), 3).find(" Help programu LAMELIO "), std::string::npos);
}

}  // namespace
