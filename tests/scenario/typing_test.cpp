// Typing as a Slovak office types, through the headless driver: keys typed
// on a form of fields of different widths in the order register, and the
// bytes stored for them, read back with dbfread.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/orders_fixture.h"
#include "support/scenario.h"

namespace {

const char* kFields =
    "POR_CIS N(6,0); ZMAZ C(1); MENO C(12); POCET N(6,0); CENA N(8,2); DOPLATKY N(10,2); POZN C(5); "
    "NAKUP D; LEHOTA D; KONIEC C(1); DALEJ C(1)";

// Hot keys: O MENO, V POCET, C CENA, A POZN, N NAKUP. Two fields follow the
// last one typed into, so that no edit opens the blinds.
const char* kForm =
    " Poradie $(:POR_CIS) Zmaz $(:ZMAZ)\r\n"
    " Odberatel $(:MENO)\r\n"
    " pocet kusoV $(:POCET)\r\n"
    " Cena $(:CENA) doplatky $(:DOPLATKY)\r\n"
    " poznamkA $(:POZN)\r\n"
    " Nakup $(:NAKUP) lehota $(:LEHOTA)\r\n"
    " koniec $(:KONIEC) dalej $(:DALEJ)\r\n";

struct TypingCase {
  const char* name;
  const char* order;  // the stored order, as a Python dict
  const char* keys;   // typed in the register after F2
  std::vector<std::pair<const char*, const char*>> stored;  // field, bytes read back (UTF-8)
};

void PrintTo(const TypingCase& c, std::ostream* out) { *out << c.name; }

const TypingCase kCases[] = {
    // The decimal comma; a whole number never takes the digits after a separator.
    {"CommaInAnAmount", "{'por_cis': 1}", "C-c \"1250,50\" Enter",
     {{"CENA", " 1250.50"}, {"DOPLATKY", "   1250.50"}}},
    {"CommaInANarrowerAmount", "{'por_cis': 1}", "C-c \"12,5\" Enter", {{"CENA", "   12.50"}}},
    {"PointInAWholeNumber", "{'por_cis': 1}", "C-v \"12.7\" Enter", {{"POCET", "    12"}}},
    {"CommaInAWholeNumber", "{'por_cis': 1}", "C-v \"12,7\" Enter", {{"POCET", "    12"}}},
    // Accented letters start typing as "A".."z" do; a box-drawing sign still edits the value.
    {"AccentedCapitalReplacesAName", "{'por_cis': 1, 'meno': 'Jozef Sýkora'}", "C-o \"Šimon Novák\" Enter",
     {{"MENO", "Šimon Novák "}}},
    {"AccentedSmallLetterReplacesAName", "{'por_cis': 1, 'meno': 'Anna'}", "C-o \"ďurica\" Enter",
     {{"MENO", "ďurica      "}}},
    {"BoxDrawingEditsTheName", "{'por_cis': 1, 'meno': 'Anna'}", "C-o \"─\" Enter", {{"MENO", "─Anna       "}}},
    {"AccentedCapitalInANote", "{'por_cis': 1, 'pozn': 'abc'}", "C-a \"Žltá\" Enter", {{"POZN", "Žltá "}}},
    // The blank opens the value as it is, with nothing typed.
    {"BlankKeepsAFullNumber", "{'por_cis': 1, 'pocet': 60}", "C-v Space Enter", {{"POCET", "    60"}}},
    {"BlankKeepsAFullName", "{'por_cis': 1, 'meno': 'Prve okno 12'}", "C-o Space Enter",
     {{"MENO", "Prve okno 12"}}},
    {"BlankThenEndAppends", "{'por_cis': 1, 'meno': 'Anna'}", "C-o Space End \"s\" Enter", {{"MENO", "Annas       "}}},
    {"BlankOnADate", "{'por_cis': 1, 'nakup': datetime.date(2026, 3, 14)}", "C-n Space Enter Enter Enter",
     {{"NAKUP", "20260314"}}},
    // No control byte enters a value; the keys the line editor knows keep their meaning.
    {"ControlBytesNeverStored", "{'por_cis': 1}", "C-o \"Ab\" C-c Tab \"cd\" Enter", {{"MENO", "Abcd        "}}},
    {"CtrlLettersInANote", "{'por_cis': 1}", "C-a \"x\" C-a C-z \"y\" Bksp \"z\" Enter", {{"POZN", "xz   "}}},
    // The Gregorian calendar; a short year is of the current century.
    {"TwoDigitYear", "{'por_cis': 1}", "C-n \"150326\" Enter", {{"NAKUP", "20260315"}, {"LEHOTA", "20260329"}}},
    {"NoTwentyNinthInACommonYear", "{'por_cis': 1}", "C-n \"29022027\"",
     {{"NAKUP", "20270228"}, {"LEHOTA", "20270314"}}},
    {"TwentyNinthInALeapYear", "{'por_cis': 1}", "C-n \"29022028\"", {{"NAKUP", "20280229"}}},
    {"DeadlineOnTheLeapDay", "{'por_cis': 1}", "C-n \"15022028\"", {{"LEHOTA", "20280229"}}},
    {"DeadlineInTheNextYear", "{'por_cis': 1}", "C-n \"20122027\"", {{"LEHOTA", "20280103"}}},
    {"YearBeforeTheFirstIsRaised", "{'por_cis': 1}", "C-n \"01031990\"", {{"NAKUP", "19950301"}}},
};

class Typing : public ::testing::TestWithParam<TypingCase> {};

TEST_P(Typing, StoresWhatTheUserMeant) {
  const TypingCase& c = GetParam();
  Scenario scenario;
  orders_test::SetSetting(scenario.dir(), "doba_dod", 14);
  orders_test::MakeTable(scenario.dir(), "zakazky", kFields, {c.order});
  scenario.WriteFile("zakazky.frm", kForm);
  ScenarioRun run = scenario.Run("F2 " + std::string(c.keys) + " Esc Esc", {"--date", "2026-12-25"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<orders_test::Record> saved = orders_test::ReadTable(scenario.dir(), "zakazky");
  ASSERT_EQ(saved.size(), 1u);
  for (const auto& [field, bytes] : c.stored) EXPECT_EQ(saved[0][field], bytes) << field;
}

INSTANTIATE_TEST_SUITE_P(Keys, Typing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TypingCase>& param) { return std::string(param.param.name); });

}  // namespace
