#include "forms/form_template.h"

#include <gtest/gtest.h>

#include <string>

#include "config/settings_record.h"
#include "support/open_fields.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

class FormTemplateTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Settings.PORADIE = "poradie.dat"_cp;
    SetActiveWindow(2, 2, 79, 23);
    UseFields({{"MENO", 'C', 10, 0},
               {"DEALER", 'C', 5, 0},
               {"NAKL_M", 'N', 6, 2},
               {"NAKL_M1", 'N', 6, 2},
               {"DATUM", 'D', 8, 0},
               {"XM1", 'C', 3, 0}});
  }

  // Writes the template (UTF-8 here, code page 852 on disk) and loads it.
  bool Load(const std::string& utf8) {
    WriteFile("test.frm", cp852::FromUtf8(utf8));
    return LoadFormTemplate("test"_cp);
  }
  // A row of the window as UTF-8, trailing blanks dropped.
  static std::string WindowRow(int row) { return cp852::ToUtf8(FormWindowRowBytes(row)); }
  static int ItemCount() { return FilledFormItems(); }
  static const FormItem& Item(int i) { return FormItems[static_cast<std::size_t>(i)]; }

  ScratchFolder folder;
};

TEST_F(FormTemplateTest, CommentsOnlyPaintNothing) {
  EXPECT_TRUE(Load("@ one\n@$(:MENO)\n@ three\n"));
  EXPECT_EQ(ItemCount(), 0);
  for (int r = 1; r <= 22; ++r) EXPECT_EQ(WindowRow(r), "");
}

TEST_F(FormTemplateTest, RowsCommentsAndEmptyLines) {
  EXPECT_TRUE(Load("@ header\nFirst\n@ between\n\nThird $(:MENO) end\r\nLast"));
  EXPECT_EQ(WindowRow(1), "First");
  EXPECT_EQ(WindowRow(2), "");
  EXPECT_EQ(WindowRow(3), "Third          end");  // the placeholder itself is not painted
  EXPECT_EQ(WindowRow(4), "Last");              // no line end after the last line
  EXPECT_EQ(Item(1).column, 7);
  EXPECT_EQ(Item(1).row, 3);
  EXPECT_EQ(Item(1).field, 1);
}

TEST_F(FormTemplateTest, RowsAfterTheTwentySecondAreIgnored) {
  std::string text;
  for (int r = 1; r <= 23; ++r) text += "Row" + std::to_string(r) + (r == 23 ? " $(:MENO)" : "") + "\n";
  EXPECT_TRUE(Load(text));
  EXPECT_EQ(WindowRow(22), "Row22");
  EXPECT_EQ(ItemCount(), 0);
}

TEST_F(FormTemplateTest, HotKeyIsTheLastPlainCapitalBeforeThePlaceholder) {
  EXPECT_TRUE(Load("ZÁLOHa $(:MENO) Ďalší $(:DEALER) $(:NAKL_M1)\nd Aler $(:DATUM)"));
  EXPECT_EQ(Item(1).hotKey, 'H');
  EXPECT_EQ(Item(2).hotKey, ' ');  // an accented capital does not count
  EXPECT_EQ(Item(3).hotKey, ' ');  // none between two placeholders
  EXPECT_EQ(Item(4).hotKey, 'A');
  EXPECT_EQ(HotKeyItem('H'), 1);
  EXPECT_EQ(HotKeyItem('A'), 4);
  EXPECT_EQ(HotKeyItem('Q'), 0);
}

TEST_F(FormTemplateTest, CapitalsInsidePlaceholdersDoNotCount) {
  EXPECT_TRUE(Load("x $(:MENO) $(:DEALER)"));
  EXPECT_EQ(Item(2).hotKey, ' ');
}

TEST_F(FormTemplateTest, PlaceholdersMatchFieldNamesByPrefixInTableOrder) {
  EXPECT_TRUE(Load("$(:NAKL_M) $(:NAKL_M1) $(:M1) $(:) $(:DAT) $(:NIC)"));
  EXPECT_EQ(Item(1).field, 3);
  EXPECT_EQ(Item(2).field, 4);
  EXPECT_EQ(Item(3).field, 0);  // XM1 merely contains M1
  EXPECT_EQ(Item(4).field, 1);  // an empty name takes the first field
  EXPECT_EQ(Item(5).field, 5);
  EXPECT_EQ(Item(6).field, 0);
  EXPECT_EQ(FieldNumberOnForm("DATUM"_cp), 5);
  EXPECT_EQ(FieldNumberOnForm("DAT"_cp), 0);  // lookups compare whole names
  EXPECT_EQ(FieldNumberByName("XM1"_cp), 6);  // in the table, not on the form
  EXPECT_EQ(FieldNumberOnForm("XM1"_cp), 0);
  EXPECT_EQ(FormItemIndexOf("NAKL_M1"_cp), 2);
}

TEST_F(FormTemplateTest, UnclosedPlaceholderEndsWithItsLine) {
  EXPECT_TRUE(Load("Meno $(:MENO rest\nNext $(:DEALER)"));
  EXPECT_EQ(WindowRow(1), "Meno");
  EXPECT_EQ(Item(1).field, 0);
  EXPECT_EQ(Item(2).field, 2);
  EXPECT_EQ(Item(2).hotKey, 'N');
  EXPECT_EQ(FormItemIndexOf("DEALER"_cp), 2);
}

TEST_F(FormTemplateTest, TextOutsideTheWindowIsNotPaintedAndNothingScrolls) {
  std::string text;
  for (int r = 1; r <= 21; ++r) text += "Row" + std::to_string(r) + "\n";
  text += "Last" + std::string(74, '.') + "XYZ\n";  // 81 characters in a 78-column window
  SetActiveWindow(2, 2, 79, 23);
  EXPECT_TRUE(Load(text));
  EXPECT_EQ(WindowRow(1), "Row1");
  EXPECT_EQ(WindowRow(22), "Last" + std::string(74, '.'));
  EXPECT_EQ(ConsoleScreen().at(80, 23).ch, ' ');
}

TEST_F(FormTemplateTest, MissingTemplateIsReported) {
  PushKeys("snap Esc");
  EXPECT_FALSE(LoadFormTemplate("nie"_cp));
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_EQ(terminal().snapshots()[0][24].substr(0, 39), "  Neexistuje subor s formularom nie.frm");
  EXPECT_EQ(terminal().keysLeft(), 1u);  // the message waits for the key without taking it
  EXPECT_EQ(ItemCount(), 0);
  EXPECT_EQ(WindowRow(1), "");
}

TEST_F(FormTemplateTest, ExcessPlaceholdersAreIgnored) {
  std::string text;
  for (int r = 1; r <= 9; ++r) {
    for (int k = 0; k < 10; ++k) text += "$(:MENO)";
    text += "\n";
  }
  EXPECT_TRUE(Load(text));
  EXPECT_EQ(ItemCount(), 80);
  EXPECT_EQ(Item(80).row, 8);
}

TEST_F(FormTemplateTest, FieldOrderFileExchangesItems) {
  WriteFile("poradie.dat", "DEALER\r\nNIC\nMENO\n");
  EXPECT_TRUE(Load("A $(:MENO) B $(:NAKL_M) C $(:DATUM) D $(:DEALER)"));
  // Line 1 makes DEALER item 2 (NAKL_M goes to slot 4); line 2 names no
  // field; line 3 moves MENO from slot 1 to item 4, NAKL_M back to slot 1.
  EXPECT_EQ(FormItemIndexOf("DEALER"_cp), 2);
  EXPECT_EQ(FormItemIndexOf("MENO"_cp), 4);
  EXPECT_EQ(FormItemIndexOf("NAKL_M"_cp), 1);
  EXPECT_EQ(Item(2).hotKey, 'D');  // the hot key moves with its item
  EXPECT_EQ(Item(2).column, 39);   // the screen position too
}

TEST_F(FormTemplateTest, FieldOrderLineNeedsATargetWithAField) {
  WriteFile("poradie.dat", "DEALER\n");
  EXPECT_TRUE(Load("$(:MENO) $(:NIC) $(:DEALER)"));
  EXPECT_EQ(FormItemIndexOf("DEALER"_cp), 3);
}

TEST_F(FormTemplateTest, LongFieldOrderFileUsesItsFirstLines) {
  std::string order;
  for (int n = 0; n < 200; ++n) order += "MENO\n";
  WriteFile("poradie.dat", order);
  EXPECT_TRUE(Load("$(:MENO) $(:DEALER)"));
  EXPECT_EQ(FormItemIndexOf("MENO"_cp), 2);  // exchanged once, then back and forth with itself
}

}  // namespace

namespace {

// The names are read as the form is painted: no comment line, no row past
// the 22nd, no placeholder left open at its line's end; nothing is painted.
TEST_F(FormTemplateTest, FieldNamesAreThePlaceholdersThePaintingReads) {
  std::string rows = "@ $(:COMMENT)\nA $(:MENO) B $(:NAK)\n\nOpen $(:DATUM\n";
  for (int r = 4; r <= 22; ++r) rows += "\n";
  WriteFile("test.frm", cp852::FromUtf8(rows + "Last $(:LATE)\n"));
  std::vector<std::string> names;
  for (const ShortString& name : FormFieldNames("test"_cp)) names.push_back(name.str());
  EXPECT_EQ(names, (std::vector<std::string>{"MENO", "NAK"}));
  EXPECT_EQ(WindowRow(1), "");
  EXPECT_TRUE(FormFieldNames("nie"_cp).empty());
}

}  // namespace
