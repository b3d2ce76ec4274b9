// Damaged or odd form templates and field-order files: each loads without a
// fault and paints what it can.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "config/settings_record.h"
#include "forms/form_template.h"
#include "support/open_fields.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

class FormDamagedTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Names the field-order file, which is read when a template loads, so it must be set before
    // any load.
    Settings.PORADIE = "poradie.dat"_cp;
    SetActiveWindow(2, 2, 79, 23);
    UseFields({{"MENO", 'C', 10, 0}, {"DEALER", 'C', 5, 0}, {"DATUM", 'D', 8, 0}});
  }
  static std::string WindowRow(int row) { return FormWindowRowBytes(row); }
  static int ItemCount() { return FilledFormItems(); }
  static const FormItem& Item(int i) { return FormItems[static_cast<std::size_t>(i)]; }

  ScratchFolder folder;
};

TEST_F(FormDamagedTest, TemplatesLoadAndPaintWhatTheyHold) {
  // An unclosed placeholder still makes an item, while $( without its colon is plain text. The
  // long line is cut at the window's 78 columns and still counts as one row, so Next lands on row
  // 2. Strings with a zero byte are given their length, since the literal would otherwise end at
  // the zero.
  struct Case {
    const char* what;
    std::string bytes;
    std::string row1, row2;
    int items;
  } cases[] = {
      {"empty", "", "", "", 0},
      {"unclosed placeholder", "Meno $(:MENO", "Meno", "", 1},
      {"placeholder start at the line end", "Meno $(", "Meno $(", "", 0},
      {"CR-only line ends", "First\rSecond $(:MENO)\r", "First", "Second", 1},
      {"Ctrl+Z ends the file", "Meno $(:MENO)\r\n\x1A\r\nAfter $(:DEALER)\r\n", "Meno", "", 1},
      {"100 KB line", std::string(100000, 'x') + "\nNext", std::string(78, 'x'), "Next", 0},
      {"zero bytes", std::string("A\0B", 3) + "\n$(:DEALER)", std::string("A\0B", 3), "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Items and text of the case before would otherwise be counted and read as this one's.
    ResetFormState();
    ClearWindow();
    WriteFile("t.frm", c.bytes);
    EXPECT_TRUE(LoadFormTemplate("t"_cp));
    EXPECT_EQ(WindowRow(1), c.row1);
    EXPECT_EQ(WindowRow(2), c.row2);
    EXPECT_EQ(ItemCount(), c.items);
  }
}

TEST_F(FormDamagedTest, MoreThanEightyPlaceholdersKeepTheFirstEighty) {
  std::string text;
  for (int r = 1; r <= 22; ++r) text += "A$(:MENO) B$(:DEALER) C$(:DATUM) D$(:X) E$(:MENO)\n";  // 110 placeholders
  WriteFile("t.frm", text);
  EXPECT_TRUE(LoadFormTemplate("t"_cp));
  EXPECT_EQ(ItemCount(), 80);
  // Five placeholders a row fill 80 items in 16 rows, so item 80 is the MENO at the end of row 16.
  // $(:X) matches no field but still takes an item. Every row has an E, and the lookup gives the
  // first, item 5.
  EXPECT_EQ(Item(80).row, 16);
  EXPECT_EQ(Item(80).field, 1);
  EXPECT_EQ(HotKeyItem('E'), 5);
}

TEST_F(FormDamagedTest, RandomBytesNeverFault) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(852);
  for (int round = 0; round < 50; ++round) {
    std::string bytes(static_cast<std::size_t>(random() % 4000), '\0');
    // About one byte in four comes from the placeholder signs and the line end, which purely
    // random bytes would seldom bring together.
    for (char& b : bytes) b = static_cast<char>(random() % 4 == 0 ? "$(:)\n"[random() % 5] : random());
    WriteFile("t.frm", bytes);
    WriteFile("poradie.dat", bytes);
    EXPECT_TRUE(LoadFormTemplate("t"_cp));
    EXPECT_LE(ItemCount(), 80);
    for (int i = 1; i <= kFormItemSlots; ++i) EXPECT_LE(Item(i).row, kFormRows);
  }
}

TEST_F(FormDamagedTest, LongOrderFilesUseTheirFirstLinesOnly) {
  // Thousands of lines naming no field, a 100 KB line, then DEALER on line 3.
  std::string order = "NIC\n" + std::string(100000, 'D') + "\nDEALER\n";
  for (int i = 0; i < 100000; ++i) order += "CHYBA" + std::to_string(i) + "\n";
  order += "MENO\n";  // past line 79: never used
  WriteFile("poradie.dat", order);
  WriteFile("t.frm", "M$(:MENO) D$(:DATUM) X$(:DATUM) Y$(:DATUM) D$(:DEALER)\n");
  EXPECT_TRUE(LoadFormTemplate("t"_cp));
  // Line n of the order file sets item n + 1. DEALER starts as item 5 and changes places with the
  // DATUM in item 4, which becomes item 5. MENO is still item 1, so the last line had no effect.
  EXPECT_EQ(Item(4).field, 2);  // line 3 made the DEALER item item 4
  EXPECT_EQ(Item(1).field, 1);
  EXPECT_EQ(Item(5).field, 3);
}

}  // namespace
