// The order field rules on a table made by python3-dbf with fields of
// different widths and a form of the test's own.
#include "orders/order_field_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings_record.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
#include "lists/code_list_picker.h"
#include "lists/place_picker.h"
#include "support/orders_fixture.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "table/table.h"
#include "text/cp852.h"

namespace {

// Exercises the order field rules through the live field values of an opened table. The fixture
// makes a one-record table, opens it and loads a form. Tests then write raw field text, run one
// rule and compare the whole padded text of the fields it fills, so width and alignment are
// checked along with the value. Settings and field values are shared state that the rules read, so
// they must be set before the rule runs.
class OrderFieldRulesTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    orders_test::MakeTable(folder.work(), "zakazky", orders_test::kTableFields, {"{'por_cis': 1}"});
    UseForm(orders_test::kForm);
  }
  // Replaces the form on disk, then opens the table again and loads the form, so a test can swap
  // the fixture's form for a narrower one.
  void UseForm(const std::string& form) {
    WriteFile(folder.work() / "zakazky.frm", form);
    OpenTable("zakazky"_cp);
    ASSERT_TRUE(LoadFormTemplate("zakazky"_cp));
  }
  static ShortString& Value(const char* name) { return FieldValueOf(FieldNumberByName(ShortString::FromBytes(name))); }
  static void Set(const char* name, const std::string& text) {
    int field = FieldNumberByName(ShortString::FromBytes(name));
    std::string padded = text;
    // Pads short text on the right and cuts long text to the field's width. "1" in the 3-wide
    // DEALER becomes "1  ", whereas the rules right-align the numbers they write.
    padded.resize(static_cast<std::size_t>(TableFieldLength(field)), ' ');
    FieldValueOf(field) = ShortString::FromBytes(padded);
  }
  static std::string Get(const char* name) { return Value(name).str(); }

  // GoogleTest builds a new fixture object for each test, so no test sees another's files through
  // this member.
  ScratchFolder folder;
};

// The one rule of the deletion mark, which the register and the FAX share.
TEST(DeletionMark, AnOrderIsMarkedWhenItsValueBeginsWithACapitalA) {
  // Only the first character decides, and its case counts: "Ano" is marked, but a leading space or
  // a small a leaves the order unmarked.
  const struct {
    const char* value;
    bool marked;
  } cases[] = {{"A", true}, {"Ano", true}, {"a", false}, {" A", false}, {"", false}, {"N", false}};
  for (const auto& c : cases) EXPECT_EQ(MarkedForDeletion(ShortString::FromBytes(c.value)), c.marked) << c.value;
  EXPECT_TRUE(MarkedForDeletion(kDeletionMark));
}

TEST(IsSkippedOrderField, TheFieldsTheSystemFills) {
  // MMX and NAKLX show that names starting with MM or NAKL are matched by prefix, not from a fixed
  // list.
  for (const char* name : {"POR_CIS", "LEHOTA", "FAX", "DOPLATKY", "NAKLADY", "SSTVRT", "MESTO", "SMESTO", "ZMAZ",
                           "MDEALER", "MMERAC", "MM1", "MM3", "MMX", "NAKL_D", "NAKL_M1", "NAKLX"})
    EXPECT_TRUE(IsSkippedOrderField(ShortString::FromBytes(name))) << name;
  // Near misses: FAXY extends a name that must match whole, NAK and M stop short of a prefix,
  // NAKUP departs from NAKL at its last letters, and por_cis differs only in case.
  for (const char* name : {"CENA", "ZALOHA", "DEALER", "MERAC", "M1", "STVRT", "NAKUP", "ZALUZIA", "MENO", "M", "NAK",
                           "FAXY", "", "por_cis"})
    EXPECT_FALSE(IsSkippedOrderField(ShortString::FromBytes(name))) << name;
}

// The first three members are the starting values, edited names the field reported as changed, and
// field is where the expected result must appear.
struct BalanceCase {
  const char *price, *deposit, *balance, *edited;
  const char *field, *expected;
};

// DOPLATKY is 8 wide, CENA 9 and ZALOHA 10: each result fills its own field.
TEST_F(OrderFieldRulesTest, BalanceAndPriceInTheirOwnWidths) {
  // Editing the price or the deposit yields balance = price - deposit, which may go negative: 100
  // - 250 = -150.00. Editing the balance works backwards to the price: 300 + 123.45 = 423.45. A
  // blank amount counts as zero.
  const BalanceCase cases[] = {
      {"1000.00", "300", "", "ZALOHA", "DOPLATKY", "  700.00"},
      {"423.45", "300", "", "ZALOHA", "DOPLATKY", "  123.45"},
      {"100", "250", "", "CENA", "DOPLATKY", " -150.00"},
      {"", "300", "123.45", "DOPLATKY", "CENA", "   423.45"},
      {"5", "", "", "CENA", "DOPLATKY", "    5.00"},
  };
  for (const BalanceCase& c : cases) {
    Set("CENA", c.price), Set("ZALOHA", c.deposit), Set("DOPLATKY", c.balance);
    UpdateDependentFields(ShortString::FromBytes(c.edited));
    EXPECT_EQ(Get(c.field), c.expected) << c.price << " " << c.deposit << " " << c.edited;
  }
}

TEST_F(OrderFieldRulesTest, TheDeadlineIsTheOrderDatePlusTheDeliveryDays) {
  Settings.DOBA_DOD = 13;  // stored as 14
  // Fourteen days are added across month and year ends: 25 December gives 8 January. A blank or
  // all-zero order date gives a blank deadline.
  const std::pair<const char*, const char*> cases[] = {
      {"19950301", "19950315"}, {"19951225", "19960108"}, {"19950131", "19950214"},
      {"        ", "        "}, {"00000000", "        "},
  };
  for (auto [ordered, deadline] : cases) {
    // A stale deadline is put in first, so a blank result proves that the rule cleared the field.
    Set("LEHOTA", "19990909");
    Set("NAKUP", ordered);
    UpdateDependentFields("NAKUP"_cp);
    EXPECT_EQ(Get("LEHOTA"), deadline) << ordered;
  }
  Set("LEHOTA", "19990909");
  UpdateDependentFields("MENO"_cp);
  EXPECT_EQ(Get("LEHOTA"), "19990909") << "other fields change nothing";
}

struct CostCase {
  const char *dealer, *measurer, *m1, *m2, *m3;
  // The area is divided by 10000 before the metre rate applies: 25000 at 100 gives 2.5 * 100 =
  // 250.00.
  double area, blinds;
  int perDealer, perMetre, perBlind;
  const char *d, *m, *i1, *i2, *i3,
      *total;  // NAKL_D (7), NAKL_M (7), NAKL_M1 (7), NAKL_M2 (6), NAKL_M3 (7), NAKLADY (9)
};

TEST_F(OrderFieldRulesTest, CostsFollowThePeopleAndTheBlinds) {
  // Installers share blinds * rate equally, counted from M1 up to the first blank: 6 * 20 / 2 =
  // 60.00 each, but with M1 blank nobody is paid, and with M2 blank M3 gets nothing. The total
  // adds the rounded shares: 25 + 10 + 3 * 31.67 = 130.01, not 130.00.
  const CostCase cases[] = {
      {"1", "", "1", "2", "", 60000, 6, 50, 10, 20, "  50.00", "   0.00", "  60.00", " 60.00", "   0.00", "   170.00"},
      {"", "", "", "2", "3", 60000, 6, 50, 10, 20, "   0.00", "   0.00", "   0.00", "  0.00", "   0.00", "     0.00"},
      {"", "4", "", "", "", 25000, 3, 50, 100, 20, "   0.00", " 250.00", "   0.00", "  0.00", "   0.00", "   250.00"},
      {"2", "1", "1", "2", "3", 10000, 5, 25, 10, 19, "  25.00", "  10.00", "  31.67", " 31.67", "  31.67",
       "   130.01"},
      {"2", "", "3", "", "1", 0, 1, 25, 10, 19, "  25.00", "   0.00", "  19.00", "  0.00", "   0.00", "    44.00"},
  };
  for (const CostCase& c : cases) {
    // Field values survive from one case to the next, so blanks are written too.
    Set("DEALER", c.dealer), Set("MERAC", c.measurer), Set("M1", c.m1), Set("M2", c.m2), Set("M3", c.m3);
    Settings.CEN_DEA = static_cast<std::uint8_t>(c.perDealer);
    Settings.CEN_MER = static_cast<std::uint8_t>(c.perMetre);
    Settings.CEN_MON = static_cast<std::uint8_t>(c.perBlind);
    ComputeOrderCosts(c.area, c.blinds);
    std::string label = std::string(c.dealer) + "/" + c.measurer + "/" + c.m1 + c.m2 + c.m3;
    EXPECT_EQ(Get("NAKL_D"), c.d) << label;
    EXPECT_EQ(Get("NAKL_M"), c.m) << label;
    EXPECT_EQ(Get("NAKL_M1"), c.i1) << label;
    EXPECT_EQ(Get("NAKL_M2"), c.i2) << label;
    EXPECT_EQ(Get("NAKL_M3"), c.i3) << label;
    EXPECT_EQ(Get("NAKLADY"), c.total) << label;
  }
}

// A form without the fields a rule writes: the rule writes nothing, not
// even to the entry of FieldValues that belongs to no field.
TEST_F(OrderFieldRulesTest, FieldsTheFormLacksGetNothing) {
  UseForm(" Dealer $(:DEALER)\r\n Cena $(:CENA) spolu $(:NAKLADY) $(:NAKUP)\r\n");
  // Set reaches table fields whether or not the form shows them, so these old values can reveal an
  // unwanted write.
  Set("DEALER", "1"), Set("CENA", "100"), Set("DOPLATKY", "1"), Set("NAKL_D", "9"), Set("LEHOTA", "19990909");
  Set("NAKUP", "19950301");
  Settings.CEN_DEA = 25;
  ComputeOrderCosts(10000, 1);
  UpdateDependentFields("CENA"_cp);
  UpdateDependentFields("NAKUP"_cp);
  EXPECT_EQ(Get("NAKLADY"), "     0.00") << "NAKL_D is not on the form, so it counts nothing";
  EXPECT_EQ(Get("NAKL_D"), "9      ");
  EXPECT_EQ(Get("DOPLATKY"), "1       ");
  EXPECT_EQ(Get("LEHOTA"), "19990909");
  EXPECT_TRUE(FieldValueOf(0).empty()) << FieldValueOf(0).str();
}

TEST_F(OrderFieldRulesTest, CodesTypedIntoPeopleAndPlaceFieldsTakeTheirEntries) {
  std::string dealers, installers, places;
  for (const char* name : {"Prvy", "Druhy", "Treti", "Stvrty", "Piaty", "Siesty", "Siedmy"}) {
    // The code comes from the bytes gathered so far, so it must be computed before the append: an
    // empty string gives 1, the seventh entry 7.
    CodeListEntryBytes b = EncodeCodeListEntry(
        {static_cast<std::int16_t>(dealers.size() / kCodeListEntrySize + 1), ShortString::FromBytes(name), 0});
    dealers.append(reinterpret_cast<const char*>(b.data()), b.size());
    installers.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  for (int code : {1, 2}) {
    PlaceEntryBytes b =
        EncodePlaceEntry({static_cast<std::int16_t>(code), code == 1 ? "Obchodna"_cp : "Stefanikova trieda"_cp, 3,
                          "Banska Bystrica"_cp, 0});
    places.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  WriteFile(folder.work() / "dealer", dealers);
  WriteFile(folder.work() / "montaz", installers);
  WriteFile(folder.work() / "miesto", places);

  // A pick writes the code right-aligned into the edited field and the entry's name, padded or
  // cut, into its companion: DEALER fills MDEALER, M2 fills MM2.
  EXPECT_EQ(RunFieldCodeList("DEALER"_cp, 7), FieldCodeListResult::PersonPicked);
  EXPECT_EQ(Get("DEALER"), "  7");
  EXPECT_EQ(Get("MDEALER"), "Siedmy         ");
  EXPECT_EQ(RunFieldCodeList("M2"_cp, 3), FieldCodeListResult::PersonPicked);
  EXPECT_EQ(Get("M2"), " 3");
  EXPECT_EQ(Get("MM2"), "Treti     ");
  EXPECT_EQ(RunFieldCodeList("STVRT"_cp, 2), FieldCodeListResult::PlacePicked);
  EXPECT_EQ(Get("STVRT"), "  2");
  EXPECT_EQ(Get("SSTVRT"), "Stefanikova ") << "cut to the field";
  EXPECT_EQ(Get("SMESTO"), "Banska Bys");
  // Fields with no code list report None, even for a code that exists in the lists.
  EXPECT_EQ(RunFieldCodeList("CENA"_cp, 2), FieldCodeListResult::None);
  EXPECT_EQ(RunFieldCodeList("MENO"_cp, 2), FieldCodeListResult::None);
}

}  // namespace
