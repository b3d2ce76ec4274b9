/*
 * Checks how typed text becomes the stored value of a field, and how a value is edited and painted
 * on a form. The base fixture opens a table with fields of several types; DateEditTest adds a
 * one-line form with a date on it. The fields must be open before a template is loaded, because
 * its placeholders are matched to them by name. Keys are queued before the edit that takes them,
 * and the tests then look at the returned text, the stored value, the screen and the keys left
 * over.
 */
#include "forms/field_values.h"

#include <gtest/gtest.h>

#include <string>

#include "config/settings_record.h"
#include "formats/convert.h"
#include "forms/form_template.h"
#include "support/open_fields.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

// The numbers are positions in the UseFields list below, counted from 1, so the two orders must
// change together.
enum Field { kAmount = 1, kCount, kOneDecimal, kDate, kFlag, kText, kWide, kBlinds };

class FieldValuesTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Settings.POC_FZAL = 3;
    // The window starts at the screen's first cell, so form columns and the screen columns read by
    // the tests are the same.
    SetActiveWindow(1, 1, 80, 25);
    UseFields({{"SUMA", 'N', 8, 2},
               {"POCET", 'N', 5, 0},
               {"JEDNO", 'N', 7, 1},
               {"DATUM", 'D', 8, 0},
               {"PLATI", 'L', 1, 0},
               {"MENO", 'C', 6, 0},
               {"POZNAMKA", 'C', 100, 0},
               {"ZALUZIA", 'C', 6, 0}});
  }

  ScratchFolder folder;
};

struct NormalCase {
  int field;
  const char* typed;
  const char* stored;
};

TEST_F(FieldValuesTest, NormalisesByType) {
  // Numbers are right-aligned, a comma counts as the decimal point, and a whole-number field drops
  // the fraction: 12,7 gives 12. In a date, a year before 1995 becomes 1995, and a day from 29 to
  // 31 that the month lacks becomes its last day, so 19900230 gives 19950228. Month 13 with day 32
  // falls back to 01 and 01.
  const NormalCase cases[] = {
      {kAmount, "12,5", "   12.50"},  {kAmount, "3.14159", "    3.14"}, {kAmount, "", "    0.00"},
      {kAmount, "1250,50", " 1250.50"}, {kCount, "12,7", "   12"},      {kCount, "12.7", "   12"},
      {kCount, "123456", "12345"},    {kCount, "", "    0"},          {kCount, " 42x", "   42"},
      {kOneDecimal, "2.5", "   2.50"}, {kDate, "19900230", "19950228"}, {kDate, "19990431", "19990430"},
      {kDate, "19971332", "19970101"}, {kDate, "20010229", "20010228"}, {kDate, "", "19950101"},
      {kDate, "20270229", "20270228"}, {kDate, "20280230", "20280229"}, {kDate, "20000229", "20000229"},
      {kDate, "1996 5 7", "1996 5 7"}, {kFlag, "x", "N"},                {kFlag, "a", "a"},
      {kFlag, "", " "},                {kText, "ab", "ab    "},          {kText, "abcdefgh", "abcdef"},
  };
  for (const NormalCase& c : cases)
    EXPECT_EQ(NormalizeFieldValue(c.field, ShortString::FromBytes(c.typed)).str(), c.stored)
        << "field " << c.field << " typed '" << c.typed << "'";
}

TEST_F(FieldValuesTest, WideFieldIsPaddedToItsWholeWidth) {
  ShortString value = NormalizeFieldValue(kWide, "abcde"_cp);
  ASSERT_EQ(value.size(), 100u);
  EXPECT_EQ(value, "abcde"_cp + ShortString::Repeat(95, ' '));
}

class DateEditTest : public FieldValuesTest {
 protected:
  void SetUp() override {
    FieldValuesTest::SetUp();
    // Six characters stand before the placeholder, so the date begins in column 7.
    WriteFile("f.frm", "Datum $(:DATUM)\n");
    ASSERT_TRUE(LoadFormTemplate("f"_cp));
  }
  static std::string Row(int row, int from, int width) {
    std::string out;
    for (int x = from; x < from + width; ++x) out += static_cast<char>(ConsoleScreen().at(x, row).ch);
    return out;
  }
};

TEST_F(DateEditTest, UnchangedBoxesGiveTheSameDate) {
  FieldValues[kDate] = "19951231"_cp;
  ShowFormItem(1);
  EXPECT_EQ(Row(1, 7, 10), "31.12.1995");
  PushKeys("Enter Enter Enter");
  EXPECT_EQ(EditFieldValue(1, FieldValues[kDate], FieldValues[kDate], 255, 0).text, "19951231"_cp);
  EXPECT_EQ(Row(1, 7, 10), "31.12.1995");  // the dots stay between the boxes
}

TEST_F(DateEditTest, TypedDigitStartsTheDayBox) {
  PushKeys("Enter \"3\" Enter \"1996\"");
  // The '5' passed in is typed into the day box before any queued key. The year needs no Enter,
  // since its fourth digit ends the edit.
  FieldEdit edit = EditFieldValue(1, ShortString::Repeat(8, ' '), ShortString(), 13, '5');
  EXPECT_EQ(edit.text, "19960305"_cp);
  EXPECT_EQ(terminal().keysLeft(), 0u);
}

// The boxes as the keys leave them: a separator moves on and is never
// typed; one directly after a box that ran full is the one between them.
TEST_F(DateEditTest, SeparatorsMoveToTheNextBox) {
  terminal().setDate(*MakeSystemDate(2026, 12, 25));
  // In 01.03.27 the dot comes after a day box that is already full, so it must not skip the month.
  // A missing part gives no date, and so does 31.4.2027, which is refused here and not moved to
  // the 30th as NormalizeFieldValue would do.
  struct Case {
    const char* keys;
    const char* date;  // nullptr: no date
  } cases[] = {{"\"150326\" Enter", "20260315"},  {"\"0103\" \"5\" Enter", "20050301"},
               {"\"0103\" \"1999\"", "19990301"}, {"\"1.3.27\" Enter", "20270301"},
               {"\"01.03.27\" Enter", "20270301"}, {"\"1-3/2027\"", "20270301"},
               {"\"1 3 27 \"", "20270301"},       {"\"0103\" Enter", nullptr},
               {"\"..\" \"2027\"", nullptr},      {"\"31.4.2027\"", nullptr}};
  for (const Case& c : cases) {
    PushKeys(c.keys);
    FieldEdit edit = EditFieldValue(1, ShortString::Repeat(8, ' '), ShortString::Repeat(8, ' '), 255, 0);
    EXPECT_EQ(terminal().keysLeft(), 0u) << c.keys;
    EXPECT_FALSE(edit.escaped) << c.keys;
    EXPECT_EQ(edit.noDate, c.date == nullptr) << c.keys;
    if (c.date) {
      EXPECT_EQ(edit.text.str(), c.date) << c.keys;
    }
  }
}

// Esc in any box gives the date back as it was, on the screen too, and no
// box after it opens.
TEST_F(DateEditTest, EscInAnyBoxKeepsTheDate) {
  FieldValues[kDate] = "19950314"_cp;
  for (const char* keys : {"\"2\" Esc", "\"24\" \"1\" Esc", "\"2412\" \"20\" Esc"}) {
    PushKeys(keys);
    EXPECT_EQ(EnterFieldValue(1, ShortString::Repeat(8, ' '), 255, 0), FieldEntry::kKept) << keys;
    EXPECT_EQ(terminal().keysLeft(), 0u) << keys;
    EXPECT_EQ(FieldValues[kDate], "19950314"_cp) << keys;
    // The form was loaded before this date was set, so EnterFieldValue itself must have painted
    // it.
    EXPECT_EQ(Row(1, 7, 10), "14.03.1995") << keys;
  }
}

TEST_F(DateEditTest, OtherTypesEditInOneBoxOfTheFieldWidth) {
  WriteFile("g.frm", "Meno $(:MENO)\n");
  ASSERT_TRUE(LoadFormTemplate("g"_cp));
  PushKeys("\"xyz\" Enter");
  EXPECT_EQ(EditFieldValue(1, "ab"_cp, ShortString(), 255, 0).text, "xyzab "_cp);
  PushKeys("F1 Enter");
  EXPECT_EQ(EditFieldValue(1, "ab"_cp, "old"_cp, 255, 0).text, "old"_cp);
}

TEST_F(FieldValuesTest, PaintsEveryItem) {
  WriteFile("p.frm", "Meno $(:MENO) Datum $(:DATUM)\n");
  ASSERT_TRUE(LoadFormTemplate("p"_cp));
  FieldValues[kText] = "Novak "_cp;
  FieldValues[kDate] = "19950301"_cp;
  PaintFormValues();
  std::string row;
  for (int x = 1; x <= 30; ++x) row += static_cast<char>(ConsoleScreen().at(x, 1).ch);
  // A placeholder keeps its own width on the row: $(:MENO) takes columns 6 to 13, so the date
  // starts in column 21.
  EXPECT_EQ(row, "Meno Novak    Datum 01.03.1995");
}

}  // namespace
