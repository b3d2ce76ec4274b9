// The filter in process: the tests of the operators, the operator picker on
// the frame's bottom row, and filter steps, undo and cancel on orders tables
// made by python3-dbf, with the record-order files read back byte by byte.
#include "orders/filter.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/settings_record.h"
#include "forms/field_values.h"
#include "forms/form_template.h"
#include "orders/order_register.h"
#include "process/shell_command.h"
#include "support/orders_fixture.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "support/table_fixture.h"
#include "table/record_access.h"
#include "table/table.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace fs = std::filesystem;
namespace op = condition_operator;

namespace {

ShortString Cp(const std::string& utf8) { return cp852::ShortFromUtf8(utf8); }

TEST(ConditionHolds, TheEightOperators) {
  struct Case {
    std::uint8_t op;
    const char* value;
    const char* condition;
    bool holds;
    bool numbers = false;  // the values of a number field
  } cases[] = {
      {op::kEquals, "Novak   ", "Novak   ", true},
      {op::kEquals, "Novak   ", "Novakova", false},
      {op::kContains, "Jan Novak  ", "Nov     ", true},  // the leading word occurs anywhere
      {op::kContains, "Jan Novak  ", "Nov ak  ", true},  // only the word up to the blank counts
      {op::kContains, "Jan Novak  ", "Nox     ", false},
      {op::kContains, "   120", "   120", false},  // a right-aligned number has no leading word
      {op::kLacks, "   120", "   120", true},
      {op::kLacks, "Jan Novak  ", "Novak   ", false},  // absence of the word, not inequality
      {op::kLacks, "Jan Horak  ", "Novak   ", true},
      {op::kLess, "19950301", "19950302", true},
      {op::kLess, "19950302", "19950302", false},
      {op::kLessOrEqual, "19950302", "19950302", true},
      {op::kGreater, "   99", "  100", false},  // right-aligned numbers in their natural order
      {op::kGreater, "  101", "  100", true},
      {op::kGreaterOrEqual, "  100", "  100", true},
      {op::kGreaterOrEqual, "   99", "  100", false},
      {op::kLess, "Nov", "Novak", true},       // a text that begins a longer one is the smaller
      {op::kGreater, "Ďurik", "Zeman", false},  // the alphabet, not the byte order of code page 852
      {op::kDropped, "x", "y", true},
      {op::kNone, "x", "y", true},
      // Number fields compare by value: a minus sign is no small character.
      {op::kLess, "    -5", "     7", false},
      {op::kLess, "    -5", "     7", true, true},
      {op::kLess, "  -5.00", "   0.00", true, true},
      {op::kGreaterOrEqual, "  -0.50", "   0.00", false, true},
      {op::kLessOrEqual, "   12", "   -3", false, true},
      {op::kGreater, "  101", "  100", true, true},  // non-negative numbers as before
      {op::kGreater, "   99", "  100", false, true},
      {op::kEquals, "     ", "    0", true, true},   // a blank number is 0
      {op::kEquals, "    7", "    7", true, true},
      {op::kContains, "   120", "   120", false, true},  // the words of "=*" and "<>" stay texts
      {op::kLacks, "   120", "   120", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConditionHolds(c.op, Cp(c.value), Cp(c.condition), c.numbers), c.holds)
        << int(c.op) << " '" << c.value << "' '" << c.condition << "'" << (c.numbers ? " numbers" : "");
}

// Slovak names: the accented letters are letters of the word and of the
// order, each its own letter, with case counting as it does for "A".."z".
TEST(ConditionHolds, SlovakNamesAsLetters) {
  struct Case {
    std::uint8_t op;
    const char* value;
    const char* condition;
    bool holds;
  } cases[] = {
      // "= ": the same letters in the same case.
      {op::kEquals, "Ďurčanský  ", "Ďurčanský  ", true},
      {op::kEquals, "Ďurčanský  ", "Durcansky  ", false},
      {op::kEquals, "Ďurčanský  ", "ďurčanský  ", false},
      {op::kEquals, "Babič      ", "Babic      ", false},
      // "=*": the word runs through accented first, middle and last letters.
      {op::kContains, "Ďurčanský  ", "Ďurčanský  ", true},
      {op::kContains, "Ján Šimon  ", "Šimon      ", true},
      {op::kContains, "Krajčírová ", "čír        ", true},
      {op::kContains, "Krajčírová ", "ová        ", true},
      {op::kContains, "Babič      ", "Babič      ", true},
      {op::kContains, "ĽUBOŠ ŤAŽKÝ", "ŤAŽKÝ      ", true},
      {op::kContains, "Ďurčanský  ", "Durcansky  ", false},  // D is not Ď, c is not č
      {op::kContains, "Krajčírová ", "Kráľ       ", false},  // the word is Kráľ, not Kr
      {op::kContains, "Krajčírová ", "ova        ", false},
      {op::kContains, "Šimon      ", "šimon      ", false},  // case counts, as for Novak and novak
      {op::kContains, "ŠIMON      ", "Šimon      ", false},
      {op::kContains, "Ján Šimon  ", "Šimon-Ján  ", false},  // the word is the whole run up to the blank
      // "<>": the absence of the same words.
      {op::kLacks, "Ďurčanský  ", "Ďurčanský  ", false},
      {op::kLacks, "Ďurčanský  ", "Durcansky  ", true},
      {op::kLacks, "Krajčírová ", "Kráľ       ", true},
      {op::kLacks, "Šimon      ", "šimon      ", true},
      // "<", ">": each accented letter right after its own letter.
      {op::kLess, "Šimon      ", "Tóth       ", true},
      {op::kGreater, "Šimon      ", "Sýkora     ", true},
      {op::kGreater, "Čierny     ", "Cibula     ", true},
      {op::kLess, "Čierny     ", "Dudáš      ", true},
      {op::kGreater, "Ábel       ", "Adam       ", true},   // Á is a letter after A
      {op::kLess, "Ábel       ", "Bača       ", true},
      {op::kGreater, "Kráľ       ", "Kral       ", true},   // a middle letter
      {op::kLess, "Kráľ       ", "Krb        ", true},
      {op::kGreater, "Babič      ", "Babic      ", true},   // the last letter
      {op::kLess, "Babič      ", "Babid      ", true},
      {op::kLess, "Žiak       ", "Zeman      ", false},
      {op::kGreater, "Žiak       ", "Zuzik      ", true},
      {op::kLess, "ŽIAK       ", "adam       ", true},    // capitals before small letters, as "Z" before "a"
      {op::kGreater, "ďurík      ", "Ďurík      ", true},
      {op::kLess, "čaj        ", "dom        ", true},
      {op::kLessOrEqual, "Ďurčanský  ", "Ďurčanský  ", true},
      {op::kGreaterOrEqual, "Ďurčanský  ", "Ďurčanskž  ", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConditionHolds(c.op, Cp(c.value), Cp(c.condition)), c.holds)
        << int(c.op) << " '" << c.value << "' '" << c.condition << "'";
}

TEST(ConditionSymbols, SymbolsAndNamesHaveTheirWidths) {
  const char* symbols[] = {"= ", "=*", "<>", "< ", "> ", "<=", ">=", "  "};
  for (std::uint8_t o = 1; o <= op::kCount; ++o) {
    EXPECT_EQ(ConditionSymbol(o).str(), symbols[o - 1]);
    EXPECT_EQ(ConditionName(o).size(), 12u);
  }
  EXPECT_EQ(ConditionName(op::kDropped).str(), "zrus podmien");
}

std::vector<std::uint16_t> Identity(int n) {
  std::vector<std::uint16_t> all;
  for (int r = 1; r <= n; ++r) all.push_back(static_cast<std::uint16_t>(r));
  return all;
}

// An orders table of python3-dbf in a scratch folder, its form loaded in
// the register's window, and the project's interpreter.
class FilterTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    setenv("COMSPEC", LAMELIO_TOOLS_DIR "/lamelio-cmd", 1);
    Settings.ZALU_FOR = "zakazky"_cp;
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    ScreenTest::TearDown();
  }
  void Install(const std::vector<std::string>& records) {
    orders_test::MakeTable(scratch.work(), "zakazky", orders_test::kTableFields, records);
    WriteFile(scratch.work() / "zakazky.frm", orders_test::kForm);
    OpenTable("zakazky"_cp);
    SetActiveWindow(2, 2, 79, 23);
    ASSERT_TRUE(LoadFormTemplate("zakazky"_cp));
    ReadRecordAt(table, CurrentTable.RecordCount);
  }
  // Fills the form with conditions, as condition entry leaves it, and runs a step.
  std::uint16_t Step(const std::vector<std::tuple<std::string, std::uint8_t, std::string>>& conditions) {
    StartConditionEntry(table, CurrentTable.RecordCount, area, count);
    for (const auto& [name, o, text] : conditions) {
      int f = FieldNumberByName(Cp(name));
      EXPECT_NE(f, 0) << name;
      FieldValues[f] = NormalizeFieldValue(f, Cp(text));
      ConditionOperators[f] = o;
    }
    return ApplyFilterStep(table, area, count);
  }
  std::vector<std::uint16_t> Order(const std::string& name = "zakazky") const {
    return orders_test::OrderEntries(scratch.work() / (name + ".ind"));
  }
  bool Exists(const std::string& name) const { return fs::exists(scratch.work() / name); }
  std::string Message() const { return Row(25); }

  ScratchFolder scratch;
  ShortString table = "zakazky"_cp;
  double area = 0, count = 0;
};

std::vector<std::string> Customers() {
  return {"{'por_cis': 1, 'meno': 'Novak', 'dealer': 3, 'nakup': datetime.date(1995, 3, 1), 'cena': 100}",
          "{'por_cis': 2, 'meno': 'Šimko', 'dealer': 12, 'nakup': datetime.date(1995, 3, 15), 'cena': 250.5}",
          "{'por_cis': 3, 'meno': 'Jan Novak', 'dealer': 3, 'nakup': datetime.date(1995, 4, 2), 'cena': 99}",
          "{'por_cis': 4, 'meno': 'Horak', 'dealer': 7, 'nakup': datetime.date(1994, 12, 31), 'cena': 1000}",
          "{'por_cis': 5, 'zmaz': 'A', 'meno': 'Novotny', 'dealer': 3, 'nakup': datetime.date(1995, 3, 31), "
          "'cena': 100}"};
}

TEST_F(FilterTest, ConditionEntrySavesTheOrderAndBlanksTheForm) {
  Install(Customers());
  ReadRecordAt(table, 5);
  FieldValues[FieldNumberByName("MENO"_cp)] = "Zmeneny    "_cp + " "_cp;
  ConditionOperators[3] = op::kEquals;
  StartConditionEntry(table, 5, area, count);
  EXPECT_EQ(orders_test::ReadTable(scratch.work(), "zakazky")[4]["MENO"], "Zmeneny     ");
  EXPECT_EQ(ConditionOperators[3], op::kNone);
  EXPECT_EQ(FieldValues[FieldNumberByName("POR_CIS"_cp)].str(), "FILTER");
  EXPECT_EQ(FieldValues[FieldNumberByName("MENO"_cp)].str(), std::string(12, ' '));
  EXPECT_NE(Row(2).find("Poradie FILTER"), std::string::npos) << Row(2);
}

TEST_F(FilterTest, ChoosingAnOperatorOnTheBottomRow) {
  Install(Customers());
  SetActiveWindow(1, 1, 80, 25);
  GotoXY(1, 24);
  WriteText("frame bottom row, kept"_cp);
  SetActiveWindow(2, 2, 79, 23);
  const int meno = FormItemIndexOf("MENO"_cp);
  // Esc and other keys do nothing; Left from the first wraps to the eighth.
  PushKeys("Right Right Esc \"x\" Right snap Enter");
  ChooseCondition(meno);
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  const ScreenText& picking = terminal().snapshots()[0];
  EXPECT_EQ(picking[23].substr(0, 40), "fra  =   =*  <>  <   >   <=  >=         ");
  EXPECT_EQ(picking[24].substr(1, 12), "je mensie   ");
  EXPECT_EQ(ConditionOperators[FormItems[meno].field], op::kLess);
  EXPECT_EQ(Row(24).substr(0, 22), "frame bottom row, kept");
  const FormItem& item = FormItems[meno];
  EXPECT_EQ(Text(item.column - 2 + 1, item.row + 1, 2), "< ");
  EXPECT_EQ(Row(25), std::string(80, ' '));

  PushKeys("Left Enter");
  ChooseCondition(meno);
  EXPECT_EQ(ConditionOperators[FormItems[meno].field], op::kDropped);
  PushKeys("Enter");
  ChooseCondition(meno);
  EXPECT_EQ(ConditionOperators[FormItems[meno].field], op::kEquals);
}

// A field at the left edge of the form has no room for the symbol before
// it: the operator is taken, and nothing is written elsewhere on the form.
TEST_F(FilterTest, ASymbolWithoutRoomBesideItsFieldIsNotWritten) {
  Install(Customers());
  WriteFile(scratch.work() / "zakazky.frm", "Poradie $(:POR_CIS)\r\n$(:MENO)\r\n $(:DEALER)\r\n");
  ClearWindow();
  ASSERT_TRUE(LoadFormTemplate(table));
  PaintOrderValues(area, count);
  const std::string top = Row(2), name = Row(3), dealer = Row(4);
  PushKeys("Enter Enter");
  ChooseCondition(FormItemIndexOf("MENO"_cp));
  ChooseCondition(FormItemIndexOf("DEALER"_cp));
  EXPECT_EQ(ConditionOperators[FieldNumberByName("MENO"_cp)], op::kEquals);
  EXPECT_EQ(ConditionOperators[FieldNumberByName("DEALER"_cp)], op::kEquals);
  ShowConditionSymbols();
  EXPECT_EQ(Row(2), top);
  EXPECT_EQ(Row(3), name);
  EXPECT_EQ(Row(4), dealer);
}

TEST_F(FilterTest, TwoConditionsBothHold) {
  Install(Customers());
  std::uint16_t position = Step({{"DEALER", op::kEquals, "3"}, {"NAKUP", op::kLess, "19950401"}});
  // Orders marked for deletion take part like any other.
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 5}));
  EXPECT_EQ(position, 2);
  EXPECT_EQ(Order("zakazky1"), Identity(5));
  EXPECT_EQ(ReadFile(scratch.work() / "filter.ind"), std::string("\0\0\1\0", 4));
  EXPECT_FALSE(Exists("temp.ind"));
  EXPECT_EQ(Message().substr(0, 30), " Filter zapnuty ... Pocet=  2 ");
  EXPECT_NE(Row(3).find("Odberatel Novotny"), std::string::npos) << Row(3);  // the last position, painted
}

TEST_F(FilterTest, LeadingWordsNamesAndNumbers) {
  Install(Customers());
  Step({{"MENO", op::kContains, "Novak"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 3}));
  Step({{"MENO", op::kLacks, "Jan"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1}));

  CancelFilter(table, area, count);
  Step({{"MENO", op::kContains, "Šimko"}});  // the accented capital is a letter of the word
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{2}));
  CancelFilter(table, area, count);
  // A right-aligned number has no leading word: "<>" on it always holds.
  Step({{"MENO", op::kLacks, "Šimko"}, {"DEALER", op::kLacks, "12"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 3, 4, 5}));
  Step({{"DEALER", op::kContains, "3"}});
  EXPECT_EQ(Message().substr(0, 25), " Filter nenasiel nic !!! ");
}

TEST_F(FilterTest, OrderingOperatorsOnDatesAndNumbers) {
  Install(Customers());
  struct Probe {
    const char* field;
    std::uint8_t op;
    const char* value;
    std::vector<std::uint16_t> hits;
  } probes[] = {
      {"NAKUP", op::kLess, "19950315", {1, 4}},
      {"NAKUP", op::kLessOrEqual, "19950315", {1, 2, 4}},
      {"NAKUP", op::kGreater, "19950315", {3, 5}},
      {"NAKUP", op::kGreaterOrEqual, "19950315", {2, 3, 5}},
      {"CENA", op::kLess, "100", {3}},
      {"CENA", op::kLessOrEqual, "100", {1, 3, 5}},
      {"CENA", op::kGreater, "100", {2, 4}},  // 1000.00 is wider than 250.50, and larger
      {"CENA", op::kGreaterOrEqual, "250.5", {2, 4}},
      // A blank date condition is 1 January 1995, as a blank date field would be.
      {"NAKUP", op::kLess, "", {4}},
  };
  for (const Probe& r : probes) {
    Step({{r.field, r.op, r.value}});
    EXPECT_EQ(Order(), r.hits) << r.field << " " << int(r.op) << " " << r.value;
    CancelFilter(table, area, count);
  }
}

TEST_F(FilterTest, ABlankConditionLeftByEnterIsNormalisedToo) {
  Install(Customers());
  StartConditionEntry(table, 5, area, count);
  ConditionOperators[FieldNumberByName("NAKUP"_cp)] = op::kLess;  // the value stays eight blanks
  ApplyFilterStep(table, area, count);
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{4}));
}

TEST_F(FilterTest, OperatorEightDropsTheCondition) {
  Install(Customers());
  Step({{"MENO", op::kDropped, "Nikto"}, {"DEALER", op::kEquals, "7"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{4}));
}

TEST_F(FilterTest, StepsStackUndoGoesBackOneAndCancelRestoresAll) {
  Install(Customers());
  Step({{"DEALER", op::kEquals, "3"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 3, 5}));
  Step({{"CENA", op::kEquals, "100"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 5}));

  std::uint16_t position = UndoFilterStep(table, area, count);
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 3, 5}));
  EXPECT_EQ(position, 3);
  EXPECT_FALSE(Exists("zakazky1.ind"));
  EXPECT_EQ(Message().substr(0, 34), " Filter vrateny spat ... Pocet=  3");

  UndoFilterStep(table, area, count);  // no undo copy now
  ASSERT_FALSE(terminal().delays().empty());
  EXPECT_EQ(terminal().delays().back().milliseconds, 650);
  EXPECT_EQ(terminal().delays().back().messageLine.rfind(" Nemozno vratit spat !", 0), 0u);
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 3, 5}));
  EXPECT_EQ(Message().substr(0, 34), " Filter vrateny spat ... Pocet=  3");
  EXPECT_TRUE(Exists("filter.ind"));  // undo leaves the marker

  Step({{"MENO", op::kContains, "Jan"}});
  position = CancelFilter(table, area, count);
  EXPECT_EQ(Order(), Identity(5));
  EXPECT_EQ(position, 5);
  EXPECT_FALSE(Exists("filter.ind"));
  EXPECT_TRUE(Exists("zakazky1.ind"));  // the undo copy stays
  EXPECT_EQ(Message().substr(0, 19), " Filter zruseny ...");
}

TEST_F(FilterTest, AStepThatFindsNothingKeepsTheOrderAndDropsTheMarker) {
  Install(Customers());
  Step({{"DEALER", op::kEquals, "3"}});
  std::uint16_t position = Step({{"MENO", op::kEquals, "Nikto"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 3, 5}));
  EXPECT_EQ(position, 3);
  EXPECT_FALSE(Exists("filter.ind"));
  EXPECT_EQ(Order("zakazky1"), (std::vector<std::uint16_t>{1, 3, 5}));
}

TEST_F(FilterTest, PositionsPastTheEndOfAFilteredOrderAddNothing) {
  Install(Customers());
  Step({{"DEALER", op::kEquals, "3"}});  // 3 positions of 5 records
  Step({{"MENO", op::kContains, "No"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 3, 5}));
}

// The walk over the form takes every item that shows a field, the 80th too.
TEST_F(FilterTest, TheEightiethItemIsExamined) {
  std::vector<FieldSpec> fields;
  std::string form;
  for (int f = 1; f <= 80; ++f) {
    std::string name = "F" + std::to_string(100 + f).substr(1);
    fields.push_back({name, 'C', 1});
    form += " $(:" + name + ")" + (f % 4 == 0 ? "\r\n" : "");
  }
  WriteFile(scratch.work() / "zakazky.dbf",
            MakeDbf(fields, {std::string(80, 'x'), std::string(78, 'x') + "yx", std::string(79, 'x') + "y"}));
  WriteFile(scratch.work() / "zakazky.frm", form);
  OpenTable(table);
  SetActiveWindow(2, 2, 79, 23);
  ASSERT_TRUE(LoadFormTemplate(table));
  ASSERT_EQ(FormItems[80].field, 80);
  ReadRecordAt(table, 3);
  Step({{"F80", op::kEquals, "y"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{3}));
  CancelFilter(table, area, count);
  Step({{"F79", op::kEquals, "y"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{2}));
}

// A balance below 0 (a deposit above the price) is found by its value, and a
// condition after an item that names no field (an unknown placeholder) is
// applied like any other.
TEST_F(FilterTest, NumbersByValueAndConditionsAfterAnItemWithoutAField) {
  std::vector<std::string> records = Customers();
  records[1].insert(records[1].size() - 1, ", 'doplatky': -5");
  records[2].insert(records[2].size() - 1, ", 'doplatky': 7");
  records[3].insert(records[3].size() - 1, ", 'doplatky': -120.5");
  Install(records);
  Step({{"DOPLATKY", op::kLess, "0"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{2, 4}));
  CancelFilter(table, area, count);
  Step({{"DOPLATKY", op::kGreaterOrEqual, "-5,00"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 2, 3, 5}));
  CancelFilter(table, area, count);

  WriteFile(scratch.work() / "zakazky.frm", " Cislo $(:POR_CIS)\r\n Nic $(:NEZNAME)\r\n Meno $(:MENO)\r\n");
  ASSERT_TRUE(LoadFormTemplate(table));
  ASSERT_EQ(FormItems[2].field, 0);
  Step({{"MENO", op::kContains, "Novak"}});
  EXPECT_EQ(Order(), (std::vector<std::uint16_t>{1, 3}));
  EXPECT_EQ(Message().substr(0, 30), " Filter zapnuty ... Pocet=  2 ");
}

// A step over more positions than the index buffer holds: the hits on both
// sides of position 5000 come out in order, exactly once each.
TEST_F(FilterTest, AStepOverMorePositionsThanTheBufferHolds) {
  std::string code = "t = dbf.Table('zakazky.dbf', '" + std::string(orders_test::kTableFields) +
                     "', dbf_type='db3', codepage='cp852')\nt.open(dbf.READ_WRITE)\n"
                     "for n in range(1, 6001):\n"
                     "    t.append({'por_cis': n, 'meno': 'Zhoda' if n % 7 == 0 or 4990 <= n <= 5010 else 'Ina'})\n"
                     "t.close()\n";
  orders_test::Python(scratch.work(), code);
  WriteFile(scratch.work() / "zakazky.frm", orders_test::kForm);
  OpenTable(table);
  SetActiveWindow(2, 2, 79, 23);
  ASSERT_TRUE(LoadFormTemplate(table));
  Step({{"MENO", op::kEquals, "Zhoda"}});
  std::vector<std::uint16_t> expected;
  for (int n = 1; n <= 6000; ++n)
    if (n % 7 == 0 || (n >= 4990 && n <= 5010)) expected.push_back(static_cast<std::uint16_t>(n));
  EXPECT_EQ(Order(), expected);

  // Again on that order, which is shorter than the table: a second pass
  // finds the same hits and nothing from the positions past its end.
  Step({{"MENO", op::kContains, "Zhoda"}});
  EXPECT_EQ(Order(), expected);
}

// The interpreter cannot be started: its message waits for a key, and every
// filter file stays as it was.
TEST_F(FilterTest, AnInterpreterThatCannotStartLeavesTheFilesAsTheyWere) {
  Install(Customers());
  Step({{"DEALER", op::kEquals, "3"}});
  Step({{"CENA", op::kEquals, "100"}});
  std::map<std::string, std::string> before;
  for (const char* name : {"zakazky.ind", "zakazky1.ind", "filter.ind"}) before[name] = ReadFile(scratch.work() / name);

  setenv("COMSPEC", (scratch.outside() / "no-interpreter").c_str(), 1);
  PushKeys("Esc Esc Esc Esc");
  for (int run = 0; run < 3; ++run) {
    if (run == 0) Step({{"MENO", op::kEquals, "Novak"}});
    if (run == 1) UndoFilterStep(table, area, count);
    if (run == 2) CancelFilter(table, area, count);
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadFile(scratch.work() / name), bytes) << run << " " << name;
    ASSERT_FALSE(terminal().messagesAtWaits().empty());
    EXPECT_EQ(terminal().messagesAtWaits().back(), "  Chyba 2");
  }
  EXPECT_FALSE(Exists("temp.ind"));
  EXPECT_EQ(Message().rfind(" Filter sa nepodarilo zrusit ... Pocet=  2", 0), 0u) << Message();
}

// A copy that fails inside the interpreter (here the undo copy's name is a
// folder) is seen by its result: the step is not run.
TEST_F(FilterTest, ACopyThatFailsStopsTheStep) {
  Install(Customers());
  fs::create_directory(scratch.work() / "zakazky1.ind");
  Step({{"DEALER", op::kEquals, "3"}});
  EXPECT_EQ(Order(), Identity(5));
  EXPECT_FALSE(Exists("filter.ind"));
  EXPECT_EQ(Message().rfind(" Filter sa nepodaril, poradie ostava ... Pocet=  5", 0), 0u) << Message();
}

}  // namespace
