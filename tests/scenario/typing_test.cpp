// Typing as a Slovak office types, through the headless driver: keys typed
// on a form of fields of different widths in the order register, and the
// bytes stored for them, read back with dbfread.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/orders_fixture.h"
#include "support/scenario.h"
#include "support/screen_text.h"

namespace {

const char* kFields =
    "POR_CIS N(6,0); ZMAZ C(1); MENO C(12); POCET N(6,0); CENA N(8,2); ZALOHA N(8,2); DOPLATKY N(10,2); POZN C(5); "
    "NAKUP D; LEHOTA D; KONIEC C(1); DALEJ C(1)";

// Hot keys: O MENO, V POCET, C CENA, A POZN, N NAKUP. Two fields follow the
// last one typed into, so that no edit opens the blinds.
const char* kForm =
    " Poradie $(:POR_CIS) Zmaz $(:ZMAZ)\r\n"
    " Odberatel $(:MENO)\r\n"
    " pocet kusoV $(:POCET)\r\n"
    " Cena $(:CENA) zaloha $(:ZALOHA) doplatky $(:DOPLATKY)\r\n"
    " poznamkA $(:POZN)\r\n"
    " Nakup $(:NAKUP) lehota $(:LEHOTA)\r\n"
    " koniec $(:KONIEC) dalej $(:DALEJ)\r\n";

const char* kDated = "{'por_cis': 1, 'nakup': datetime.date(2026, 3, 14), 'lehota': datetime.date(2026, 3, 28)}";
const char* kPriced = "{'por_cis': 1, 'cena': 3260, 'zaloha': 1630, 'doplatky': 1630}";

struct TypingCase {
  const char* name;
  const char* order;  // the stored order, as a Python dict
  const char* keys;   // typed in the register after F2
  std::vector<std::pair<const char*, const char*>> stored;  // field, bytes read back (UTF-8)
  const char* message = "";  // the message line once the keys are typed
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
    // Dates as an office writes them: every key belongs to the date, none
    // reaches the field after it (KONIEC).
    {"DottedLeapDay", kDated, "C-n \"29.02.2028\"", {{"NAKUP", "20280229"}, {"KONIEC", " "}}},
    {"DottedFullDate", kDated, "C-n \"24.12.2026\"", {{"NAKUP", "20261224"}, {"KONIEC", " "}}},
    {"OneDigitMonth", kDated, "C-n \"15.3.2027\"", {{"NAKUP", "20270315"}, {"KONIEC", " "}}},
    {"OneDigitDayAndMonth", kDated, "C-n \"1.3.2027\"", {{"NAKUP", "20270301"}, {"KONIEC", " "}}},
    {"DottedShortYear", kDated, "C-n \"01.03.27\" Enter", {{"NAKUP", "20270301"}, {"KONIEC", " "}}},
    {"DottedShortYearThisYear", kDated, "C-n \"14.03.26\" Enter", {{"NAKUP", "20260314"}, {"KONIEC", " "}}},
    {"ShortestForm", kDated, "C-n \"1.3.27\" Enter", {{"NAKUP", "20270301"}, {"KONIEC", " "}}},
    {"Dashes", kDated, "C-n \"1-3-27\" Enter", {{"NAKUP", "20270301"}, {"KONIEC", " "}}},
    {"Slashes", kDated, "C-n \"01/03/2027\"", {{"NAKUP", "20270301"}, {"KONIEC", " "}}},
    {"Blanks", kDated, "C-n \"1 3 2027\"", {{"NAKUP", "20270301"}, {"KONIEC", " "}}},
    {"DigitsAloneShortYear", kDated, "C-n \"140326\" Enter", {{"NAKUP", "20260314"}, {"KONIEC", " "}}},
    {"TwentyNinthOfACommonYearAsBefore", kDated, "C-n \"29.02.2027\"", {{"NAKUP", "20270228"}}},
    // A date that does not exist leaves the field as it was.
    {"ThirtyFirstOfApril", kDated, "C-n \"31.04.2027\"", {{"NAKUP", "20260314"}, {"KONIEC", " "}},
     " Nesprávny dátum"},
    {"ThirtySecondOfJanuary", kDated, "C-n \"32.01.2027\"", {{"NAKUP", "20260314"}}, " Nesprávny dátum"},
    {"MonthThirteen", kDated, "C-n \"15.13.2027\"", {{"NAKUP", "20260314"}}, " Nesprávny dátum"},
    {"ThirtiethOfFebruary", kDated, "C-n \"30.02.2028\"", {{"NAKUP", "20260314"}}, " Nesprávny dátum"},
    {"LettersInADate", kDated, "C-n \"ab.3.2027\"", {{"NAKUP", "20260314"}, {"KONIEC", " "}}, " Nesprávny dátum"},
    {"NoYear", kDated, "C-n \"1.3.\" Enter", {{"NAKUP", "20260314"}}, " Nesprávny dátum"},
    // Numbers as an office writes them, and texts that are none.
    {"BlankThousands", kPriced, "C-c \"1 250,50\" Enter", {{"CENA", " 1250.50"}, {"DOPLATKY", "   -379.50"}}},
    {"PointThousands", kPriced, "C-c \"1.250,50\" Enter", {{"CENA", " 1250.50"}}},
    {"OneDecimal", kPriced, "C-c \"1250,5\" Enter", {{"CENA", " 1250.50"}}},
    {"Negative", kPriced, "C-c \"-12,5\" Enter", {{"CENA", "  -12.50"}}},
    {"LettersAreNoNumber", kPriced, "C-c \"abc\" Enter", {{"CENA", " 3260.00"}, {"DOPLATKY", "   1630.00"}},
     " Nesprávne číslo"},
    {"GroupsThatAreNoThousands", kPriced, "C-c \"12,3,4\" Enter", {{"CENA", " 3260.00"}}, " Nesprávne číslo"},
    {"TwoSigns", kPriced, "C-c \"--5\" Enter", {{"CENA", " 3260.00"}}, " Nesprávne číslo"},
    {"LetterInAWholeNumber", "{'por_cis': 1, 'pocet': 60}", "C-v \"12a\" Enter", {{"POCET", "    60"}},
     " Nesprávne číslo"},
    // Esc gives back the value the field had before typing started.
    {"EscKeepsThePrice", kPriced, "C-c \"7777\" Esc", {{"CENA", " 3260.00"}, {"DOPLATKY", "   1630.00"}}},
    {"EscKeepsTheName", "{'por_cis': 1, 'meno': 'Jozef'}", "C-o \"Nov\" Esc", {{"MENO", "Jozef       "}}},
    {"EscKeepsTheDate", kDated, "C-n \"24.1\" Esc", {{"NAKUP", "20260314"}, {"LEHOTA", "20260328"}}},
    {"EscWithAnExtendedKey", "{'por_cis': 1, 'meno': 'Jozef'}", "C-o End \"ka\" Esc", {{"MENO", "Jozef       "}}},
};

// The keys one at a time, with `idle` after each: typed at a human pace,
// no key is waiting when the program looks ahead.
std::string AtHumanPace(const std::string& keys) {
  std::string out;
  for (std::size_t i = 0; i < keys.size();) {
    if (keys[i] == ' ') {
      ++i;
    } else if (keys[i] == '"') {
      std::size_t end = keys.find('"', i + 1);
      for (std::size_t k = i + 1; k < end; ++k) {
        std::size_t length = 1;  // a UTF-8 letter is one key
        while (k + length < end && (static_cast<unsigned char>(keys[k + length]) & 0xC0) == 0x80) ++length;
        out += "\"" + keys.substr(k, length) + "\" idle ";
        k += length - 1;
      }
      i = end + 1;
    } else {
      std::size_t end = std::min(keys.find(' ', i), keys.size());
      out += keys.substr(i, end - i) + " idle ";
      i = end;
    }
  }
  return out;
}

class Typing : public ::testing::TestWithParam<std::tuple<TypingCase, bool>> {};

TEST_P(Typing, StoresWhatTheUserMeant) {
  const auto& [c, humanPace] = GetParam();
  Scenario scenario;
  orders_test::SetSetting(scenario.dir(), "doba_dod", 14);
  orders_test::MakeTable(scenario.dir(), "zakazky", kFields, {c.order});
  scenario.WriteFile("zakazky.frm", kForm);
  const std::string keys = humanPace ? AtHumanPace(c.keys) : std::string(c.keys);
  ScenarioRun run = scenario.Run("F2 " + keys + " snap Esc Esc", {"--date", "2026-12-25"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<orders_test::Record> saved = orders_test::ReadTable(scenario.dir(), "zakazky");
  ASSERT_EQ(saved.size(), 1u);
  for (const auto& [field, bytes] : c.stored) EXPECT_EQ(saved[0][field], bytes) << field;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(TrimRight(run.snaps[0][24]), c.message);
}

INSTANTIATE_TEST_SUITE_P(Keys, Typing, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).name) +
                                  (std::get<1>(param.param) ? "AtHumanPace" : "");
                         });

}  // namespace
