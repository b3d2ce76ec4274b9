/*
 * Runs the one-line field editor on scripted keys and checks the text it returns, the cells it
 * leaves and the keys it does not read. Tests queue their keys before the call, because the editor
 * reads them inside it. A table of short cases goes through InputLine; the tests after it cover
 * colours, window placement, the cursor, and the separate start text and separators that EditLine
 * takes.
 */
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "support/reset_state.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

class LineEditorTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // With the window over the whole screen, the positions given to the editor equal the screen
    // positions read back.
    SetActiveWindow(1, 1, 80, 25);
  }

  // Returns raw code page bytes, one per cell, so they compare directly with a ShortString: ž is
  // the single byte A7.
  static std::string ScreenText(int column, int row, int width) {
    std::string out;
    for (int x = column; x < column + width; ++x) out += static_cast<char>(ConsoleScreen().at(x, row).ch);
    return out;
  }
};

// The result is padded with blanks to the width, so "ab" in a field of 5 has three blanks after
// it; after F1 it is the restore text alone.
struct EditCase {
  const char* name;
  const char* text;
  int width;
  const char* restore;
  // A keystroke handed over with the call and acted on before the queued ones. Here 13 goes with a
  // character code in secondKey, 0 with a scan code such as 79 for End, and 255 with nothing to
  // replay.
  std::uint8_t firstKey;
  std::uint8_t secondKey;
  const char* keys;
  const char* result;
  std::size_t keysLeft;     // keys the editor must leave unread
  const char* screen;       // the field's cells afterwards; nullptr: the result
};

// Typing into the last position ends the edit: the fifth letter of "hello" fills a field of 5, so
// Esc stays unread. An insert further left only pushes text off the end, and "x" before "abcde"
// gives "xabcd". F1 with "xy" rewrites two cells, so the screen shows "xycde" while the result is
// "xy".
const EditCase kCases[] = {
    {"EndThenTypeAppends", "ab", 5, "", 255, 0, "End \"c\" Enter", "abc  ", 0, nullptr},
    {"InsertPushesLastOff", "abcde", 5, "", 255, 0, "\"x\" Enter", "xabcd", 0, nullptr},
    {"OverwriteReplaces", "abcde", 5, "", 255, 0, "Ins \"x\" Enter", "xbcde", 0, nullptr},
    {"FillingTheFieldEnds", "", 5, "", 255, 0, "\"hello\" Esc", "hello", 1, nullptr},
    {"EscGivesTheFirstText", "ab", 5, "", 255, 0, "\"xy\" Del Esc", "ab   ", 0, nullptr},
    {"BackspaceOnFirstColumn", "abc", 5, "", 255, 0, "Bksp Enter", "abc  ", 0, nullptr},
    {"BackspaceInside", "abcd", 5, "", 255, 0, "Right*2 Bksp Enter", "acd  ", 0, nullptr},
    {"DelOnLastColumn", "abcde", 5, "", 255, 0, "Right*4 Del Enter", "abcd ", 0, nullptr},
    {"DelPullsTheRestLeft", "abcde", 5, "", 255, 0, "Right Del Enter", "acde ", 0, nullptr},
    {"RightPastTheEndEnds", "abcde", 5, "", 255, 0, "Right*5 \"x\"", "abcde", 1, nullptr},
    {"EndOnFullFieldWaits", "abcde", 5, "", 255, 0, "End \"z\" Esc", "abcde", 1, nullptr},
    {"EndOnBlankFieldGoesHome", "", 3, "", 255, 0, "Right End \"q\" Enter", "q  ", 0, nullptr},
    {"HomeReturnsToStart", "abc", 5, "", 255, 0, "End Home \"x\" Enter", "xabc ", 0, nullptr},
    {"LeftAtFirstColumnStays", "abc", 5, "", 255, 0, "Left \"x\" Enter", "xabc ", 0, nullptr},
    {"F1RestoresShortText", "abcde", 5, "xy", 255, 0, "F1 Enter", "xy", 0, "xycde"},
    {"F1CutsRestoreToWidth", "a", 3, "wxyz", 255, 0, "F1 Enter", "wxy", 0, nullptr},
    {"UpEnds", "ab", 5, "", 255, 0, "\"x\" Up", "xab  ", 0, nullptr},
    {"DownEnds", "ab", 5, "", 255, 0, "Down Esc", "ab   ", 1, nullptr},
    {"TabAtTheEndIsNoKey", "ab", 2, "", 255, 0, "End Tab Enter", "ab", 0, nullptr},
    {"ControlBytesNeverEnter", "", 6, "", 255, 0, "\"Ab\" C-c Tab C-z \"cd\" Enter", "Abcd  ", 0, nullptr},
    {"BlankFillingTheFieldEnds", "", 2, "", 255, 0, "\"x \" Esc", "x ", 1, nullptr},
    {"AccentedLetterFillingTheFieldEnds", "", 1, "", 255, 0, "\"ž\" Esc", "\xa7", 1, nullptr},
    {"ReplayedBlankFillingTheFieldEnds", "a", 1, "", 13, ' ', "Esc", " ", 1, nullptr},
    {"TypedLetterWithUpsCodeDoesNotEnd", "", 5, "", 255, 0, "\"H\" Enter", "H    ", 0, nullptr},
    {"AccentedLetterIsTyped", "", 3, "", 255, 0, "\"ž\" Enter", "\xa7  ", 0, nullptr},
    {"OverwriteFillsLastPosition", "abc", 3, "", 255, 0, "Ins Right*2 \"z\" Esc", "abz", 1, nullptr},
    {"LeftAtFieldEndDoesNotEnd", "abc", 3, "", 255, 0, "End Left Bksp Enter", "ac ", 0, nullptr},
    {"ReplayedEnterReturnsAtOnce", "ab", 5, "", 13, 13, "Esc", "ab   ", 1, nullptr},
    {"ReplayedDigitIsFirstKeystroke", "", 5, "", 13, '7', "Enter", "7    ", 0, nullptr},
    {"ReplayedEscKeepsText", "ab", 5, "", 13, 27, "Enter", "ab   ", 1, nullptr},
    {"ReplayedScanCode", "ab", 5, "", 0, 79, "\"c\" Enter", "abc  ", 0, nullptr},
    {"ReplayedScanCodeZeroIsNoKey", "ab", 5, "", 0, 0, "\"x\" Enter", "xab  ", 0, nullptr},
    {"ReplayedRightOnLastPositionEnds", "a", 1, "", 0, 77, "Esc", "a", 1, nullptr},
    {"TextLongerThanWidthIsCut", "abcdefg", 4, "", 255, 0, "Enter", "abcd", 0, nullptr},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase; otherwise failures print raw bytes.
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class LineEditorCases : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditorCases, EditsAsTheKeysSay) {
  const EditCase& c = GetParam();
  PushKeys(c.keys);
  ShortString result = InputLine(10, 5, static_cast<std::uint8_t>(c.width), ShortString::FromBytes(c.text),
                                 ShortString::FromBytes(c.restore), c.firstKey, c.secondKey);
  EXPECT_EQ(result.str(), c.result);
  EXPECT_EQ(terminal().keysLeft(), c.keysLeft);
  EXPECT_EQ(ScreenText(10, 5, c.width), c.screen ? c.screen : c.result);
  EXPECT_TRUE(ConsoleScreen().cursorHidden);
}

INSTANTIATE_TEST_SUITE_P(Keys, LineEditorCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

// Background 1 and foreground 14 make 1 * 16 + 14, which is 1E. Enter changes the attribute to 0F,
// so the colours are set again before Esc is tried.
TEST_F(LineEditorTest, EnterLeavesWhiteOnBlackWhileEscKeepsColours) {
  SetColors(1, 14);
  PushKeys("Enter");
  InputLine(1, 1, 3, ShortString(), ShortString(), 255, 0);
  EXPECT_EQ(TextAttribute(), 0x0F);

  SetColors(1, 14);
  PushKeys("Esc");
  InputLine(1, 1, 3, ShortString(), ShortString(), 255, 0);
  EXPECT_EQ(TextAttribute(), 0x1E);
}

TEST_F(LineEditorTest, FieldIsPlacedInTheCurrentWindow) {
  SetActiveWindow(11, 6, 40, 20);
  PushKeys("\"x\" Enter");
  // The window starts at column 11 and row 6, so its column 2 and row 3 are screen column 12 and
  // row 8.
  InputLine(2, 3, 4, "ab"_cp, ShortString(), 255, 0);
  EXPECT_EQ(ScreenText(12, 8, 4), "xab ");
}

TEST_F(LineEditorTest, FieldOutsideTheAllowedAreaIsShownButNotEdited) {
  PushKeys("\"x\" Enter");
  // Five cells from column 78 would reach column 82, past the screen's 80. Both x and Enter must
  // stay queued.
  ShortString result = InputLine(78, 3, 5, "ab"_cp, ShortString(), 255, 0);
  EXPECT_EQ(result.str(), "ab   ");
  EXPECT_EQ(terminal().keysLeft(), 2u);
  EXPECT_FALSE(ConsoleScreen().cursorHidden);
}

TEST_F(LineEditorTest, CursorFollowsTheEdit) {
  // Ends on Enter; the cursor stood after "ab" + "c" typed after End.
  PushKeys("End \"c\" Enter");
  InputLine(10, 5, 5, "ab"_cp, ShortString(), 255, 0);
  EXPECT_EQ(ConsoleScreen().cursorColumn, 13);
  EXPECT_EQ(ConsoleScreen().cursorRow, 5);
}

// Typing that replaces a value starts from blanks; Esc gives the value back,
// on the screen too, however it was started.
TEST_F(LineEditorTest, EscGivesBackTheValueTheFieldHeld) {
  for (const char* keys : {"\"77\" Esc", "\"7\" Del Esc", "Esc"}) {
    PushKeys(keys);
    // Editing starts from the blanks, and the second text is what Esc returns. The replayed 1
    // comes first, so "77" makes 177 before Esc brings back 3260.00.
    LineEdit edit = EditLine({10, 5, 7}, ShortString::Repeat(7, ' '), "3260.00"_cp, ShortString(),
                             line_replay::kPlainKey, '1');
    EXPECT_EQ(edit.end, LineEnd::kEsc) << keys;
    EXPECT_EQ(edit.text, "3260.00"_cp) << keys;
    EXPECT_EQ(ScreenText(10, 5, 7), "3260.00") << keys;
  }
}

// In a date's box the separators end it untyped; the first key of a box
// after one that ran full is dropped when it is a separator.
TEST_F(LineEditorTest, SeparatorsEndADateBox) {
  struct Case {
    const char* keys;
    SeparatorKeys separators;
    const char* text;
    LineEnd end;
    std::size_t keysLeft;
  } cases[] = {
      {"\"1.\"", SeparatorKeys::kEnd, "1 ", LineEnd::kSeparator, 0},
      {"\"1 \"", SeparatorKeys::kEnd, "1 ", LineEnd::kSeparator, 0},
      {"\"-\"", SeparatorKeys::kEnd, "  ", LineEnd::kSeparator, 0},
      {"\".12\"", SeparatorKeys::kEndDropFirst, "12", LineEnd::kFull, 0},
      {"\"1.\"", SeparatorKeys::kEndDropFirst, "1 ", LineEnd::kSeparator, 0},
      {"\"1.\"", SeparatorKeys::kText, "1.", LineEnd::kFull, 0},
      {"\"1/x\"", SeparatorKeys::kEnd, "1 ", LineEnd::kSeparator, 1},  // last: the x is no key of the box
  };
  for (const Case& c : cases) {
    PushKeys(c.keys);
    // The box is two wide, so in ".12" the dropped dot leaves 1 and 2 to fill it. An ending
    // separator is read but not stored: "1." gives "1 " with no key left. The 14 would come back
    // only on Esc.
    LineEdit edit = EditLine({10, 5, 2}, "  "_cp, "14"_cp, ShortString(), line_replay::kNothing, ' ', c.separators);
    EXPECT_EQ(edit.text.str(), c.text) << c.keys;
    EXPECT_EQ(edit.end, c.end) << c.keys;
    EXPECT_EQ(terminal().keysLeft(), c.keysLeft) << c.keys;
  }
}

}  // namespace
