// The demo installation's orders: built by the demo builder, read by the
// table engine and by dbfread, and left exactly as the order rules would
// leave them (names, deadline, balance, costs).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "formats/convert.h"
#include "forms/field_values.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
#include "lists/blind_items.h"
#include "orders/order_field_rules.h"
#include "orders/order_register.h"
#include "settings/settings_table.h"
#include "support/orders_fixture.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "table/record_access.h"
#include "table/table.h"
#include "text/cp852.h"

namespace {

// Every test builds its own installation in its own scratch folder, so nothing a test changes
// reaches the next one. Value and Number take a field by name from the record read last, so a test
// calls ReadRecordAt first.
class DemoOrdersTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The single quotes keep a path with blanks as one shell word; only standard output is
    // dropped, so the script's errors still show.
    std::string build =
        std::string("'") + LAMELIO_SOURCE_DIR + "/tools/make-demo.sh' '" + folder.work().string() + "' >/dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);
    // The settings are loaded first because the table and its form are both opened under the name
    // in ZALU_FOR.
    LoadSettings();
    OpenTable(Settings.ZALU_FOR);
    ASSERT_TRUE(LoadFormTemplate(Settings.ZALU_FOR));
  }
  static ShortString Value(const char* name) { return FieldValueOf(FieldNumberByName(ShortString::FromBytes(name))); }
  static std::int32_t Number(const char* name) { return TextToLong(Value(name)); }

  ScratchFolder folder;
};

TEST_F(DemoOrdersTest, EveryOrderIsAsTheRulesLeaveIt) {
  // Without a minimum, an empty table would skip the loop and pass.
  ASSERT_GE(CurrentTable.RecordCount, 35);
  for (std::uint16_t p = 1; p <= CurrentTable.RecordCount; ++p) {
    ReadRecordAt(Settings.ZALU_FOR, p);
    // Kept from before the rules run, to be compared with what they leave in the fields.
    const auto stored = FieldValues;
    double area = 0, blinds = 0;
    // Must precede ComputeOrderCosts, which takes area and blinds; both start at 0 and nothing
    // else here sets them.
    PaintOrderValues(area, blinds);
    for (const char* code : {"STVRT", "DEALER", "MERAC", "M1", "M2", "M3"})
      if (Number(code) != 0) RunFieldCodeList(ShortString::FromBytes(code), Number(code));
    UpdateDependentFields("CENA"_cp);
    UpdateDependentFields("NAKUP"_cp);
    ComputeOrderCosts(area, blinds);
    // Fields count from 1. The comparison is of whole texts, so a difference in padding or
    // decimals fails too.
    for (int f = 1; f <= TableFieldCount(); ++f)
      EXPECT_EQ(FieldValueOf(f).str(), stored[static_cast<std::size_t>(f)].str())
          << "order " << p << ", field " << TableFieldName(f).str();
    EXPECT_EQ(Number("POR_CIS"), p);
  }
}

TEST_F(DemoOrdersTest, BlindsMarksAndFaxesAsTheDemoPromises) {
  int marked = 0, withBlinds = 0, withFax = 0, highestFax = 0, repeated = 0;
  std::set<std::string> colours;
  for (std::uint16_t p = 1; p <= CurrentTable.RecordCount; ++p) {
    ReadRecordAt(Settings.ZALU_FOR, p);
    marked += Value("ZMAZ").str() == "A";
    withFax += Number("FAX") != 0;
    highestFax = std::max(highestFax, Number("FAX"));
    if (Number("ZALUZIA") == 0) continue;
    ++withBlinds;
    // The chain from ZALUZIA: linked both ways, ended by an empty entry line.
    std::string file = ReadFile(folder.work() / "zaluzie.dat");
    // Declared inside the loop, so blinds repeat only within one order, while colours gathers over
    // the whole table.
    std::map<std::string, int> kinds;
    std::int32_t index = Number("ZALUZIA"), previous = 0;
    // The limit ends a chain that loops back on itself; index is then still not 0 and the check
    // after the loop fails.
    for (int steps = 0; index != 0 && steps < 100; ++steps) {
      BlindItemBytes bytes{};
      // Entry n starts at byte n * kBlindItemSize, so the file must reach the end of that entry
      // before it is copied.
      ASSERT_LE((index + 1) * kBlindItemSize, file.size());
      std::copy_n(file.begin() + index * static_cast<std::ptrdiff_t>(kBlindItemSize), kBlindItemSize, bytes.begin());
      BlindItem item = DecodeBlindItem(bytes);
      EXPECT_EQ(item.Prev, previous);
      EXPECT_EQ(item.Deleted, 0);
      if (item.Next == 0) EXPECT_EQ(item.Width, 0) << "the entry line of order " << p;
      else {
        colours.insert(item.Colour.str());
        // Comparing with 2 counts each repeated kind once: three equal blinds give 1, 2, 3 and add
        // 1 in all.
        repeated += ++kinds[std::to_string(item.Width) + "x" + std::to_string(item.Height) + item.Colour.str()] == 2;
      }
      previous = index;
      index = item.Next;
    }
    EXPECT_EQ(index, 0) << "order " << p;
  }
  EXPECT_GE(marked, 2);
  // Whole-number arithmetic: with 35 orders, 35 * 3 / 4 is 26, so at least 27 must have blinds.
  EXPECT_GT(withBlinds, static_cast<int>(CurrentTable.RecordCount) * 3 / 4);
  EXPECT_GE(withFax, 3);
  EXPECT_TRUE(colours.count("1    ")) << "aluminium";
  EXPECT_GE(colours.size(), 3u);
  EXPECT_GE(repeated, 3) << "orders with identical blinds";
  EXPECT_EQ(ReadFile(folder.work() / "fax.dat"), std::to_string(highestFax) + "\r\n");
}

TEST_F(DemoOrdersTest, TheTableHasEveryFieldWithAMeaning) {
  std::string names = orders_test::Python(
      folder.work(), "print(' '.join(dbfread.DBF('" + Settings.ZALU_FOR.str() + ".dbf').field_names), end='')");
  // The blanks around both texts make whole names match; otherwise S would be found inside STVRT
  // and M1 inside MM1.
  for (const char* name :
       {"POR_CIS",  "ZMAZ",    "STVRT",  "SSTVRT", "SMESTO",  "MESTO",  "DEALER",  "MDEALER", "MERAC",
        "MMERAC",   "M1",      "M2",     "M3",     "MM1",     "MM2",    "MM3",     "CENA",    "ZALOHA",
        "DOPLATKY", "NAKUP",   "LEHOTA", "FAX",    "ZALUZIA", "NAKL_D", "NAKL_M",  "NAKL_M1", "NAKL_M2",
        "NAKL_M3",  "NAKLADY", "S",      "SYMC",   "MENO",    "ULICA",  "TELEFON", "POZNAMKA"})
    EXPECT_NE((" " + names + " ").find(" " + std::string(name) + " "), std::string::npos) << name;
}

// Every field the user edits has a hot key of its own, and none of the
// letters that terminals confuse with Backspace, Tab and Enter; the form's
// last items are the computed ones, so that the deposit leads on to the blinds.
TEST_F(DemoOrdersTest, TheFormsHotKeysAndOrder) {
  std::set<std::uint8_t> keys;
  int last = 0;
  for (int i = 1; i <= kFormItemSlots && FormItems[static_cast<std::size_t>(i)].field != 0; ++i) {
    const FormItem& item = FormItems[static_cast<std::size_t>(i)];
    // Set before the skip, so that last also reaches the computed items, one of which must end the
    // form.
    last = i;
    if (IsSkippedOrderField(TableFieldName(item.field))) continue;
    EXPECT_NE(item.hotKey, ' ') << TableFieldName(item.field).str();
    EXPECT_TRUE(keys.insert(item.hotKey).second) << "shared hot key " << item.hotKey;
    EXPECT_EQ(std::string("HIJM").find(static_cast<char>(item.hotKey)), std::string::npos) << item.hotKey;
  }
  // Also ensures that item 2, read below, is one the form filled.
  ASSERT_GT(last, 1);
  EXPECT_TRUE(IsSkippedOrderField(TableFieldName(FormItems[static_cast<std::size_t>(last)].field)));
  EXPECT_EQ(TableFieldName(FormItems[2].field).str(), "S") << "the field order file applies";
}

}  // namespace
