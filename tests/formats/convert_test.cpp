/*
 * Pins down, mostly in tables of input and expected result, how text becomes numbers and dates and
 * how these become text again. Literals enter as CP852 through T and results leave as UTF-8
 * through U, while rows about raw bytes build the ShortString directly. Two kinds of number reader
 * are held apart: TextToLong and TextToReal drop a comma, the typed ones take it as a decimal
 * separator. Tests that need a current date set it on the terminal first.
 */
#include "formats/convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/reset_state.h"
#include "text/cp852.h"

namespace {

// Widths and cuts count CP852 bytes, one to a letter, so a letter such as Ž must be converted
// before it is measured.
ShortString T(std::string_view utf8) { return cp852::ShortFromUtf8(utf8); }
std::string U(const ShortString& s) { return cp852::ToUtf8(s); }

TEST(TextToLong, ReadsWhatFitsAndDropsTheRest) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // A character that cannot continue the number is skipped and reading goes on: "12a3" gives 123,
  // and "1.5" gives 15 because the point is dropped. A minus counts only before the digits, so
  // "5-" is 5. After a dollar sign the digits are hexadecimal, and eight of them fill all 32 bits,
  // which makes $FFFFFFFF read as -1.
  const Case cases[] = {
      {"", 0},           {" 1 2 ", 12},      {"-", 0},           {"x5", 5},
      {"12a3", 123},     {"1.5", 15},        {"-5", -5},         {"5-", 5},
      {"abc", 0},        {"7", 7},           {" ", 0},           {"+42", 42},
      {"0012", 12},      {"1 000", 1000},    {"$FF", 255},       {"-$10", -16},
      {"   42", 42},     {"  -7 ", -7},      {"0", 0},           {"  -0", 0},
      {"$FG", 15},       {"$FFFFFFFF", -1},  {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN}, {"123456789", 123456789},   {"1234567890", 1234567890},
      // Ten digits that pass digit by digit but not as a whole lose their last one.
      {"2147483648", 214748364},  {"2684354559", 268435455}, {"-2147483649", -214748364},
      // A digit after 268435456 does not fit and is dropped where it stands.
      {"99999999999", 999999999}, {"26843545600", 268435456},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToLong(T(c.text)), c.value) << '"' << c.text << '"';
}

TEST(TextToReal, ReadsWhatFitsAndDropsTheRest) {
  struct Case {
    const char* text;
    double value;
  };
  // Only the first point counts, so "1.2.3" is 1.23, and a comma vanishes, so "12,50" is 1250. In
  // "2E400" the exponent keeps its 4 and loses both zeros, which gives 20000.
  const Case cases[] = {
      {"3.5", 3.5},    {"3,5", 35},     {"", 0},         {"12,50", 1250},  {"-2.25", -2.25}, {"+7", 7},
      {"1E3", 1000},   {"1e-2", 0.01},  {" 1 . 5", 1.5}, {"abc", 0},       {"1.2.3", 1.23},  {"5.", 5},
      {".5", 0.5},     {"-.5", -0.5},   {"-", 0},        {"1E", 1},       {"2E400", 20000}, {"x-1.5y", -1.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToReal(T(c.text)), c.value) << '"' << c.text << '"';
}

// Numbers as fields store them (blanks around, a point, up to 15 digits and
// beyond) read exactly as the nearest double, the value strtod gives.
TEST(TextToReal, StoredNumbersReadAsTheNearestDouble) {
  const char* texts[] = {"   5920.00",       "  -12.345 ",       "0.1",         "    0.07", "-0",
                         "123456789012.345", "1234567890123456", "99999999.99", "  .5 ",    "0000.30"};
  for (const char* text : texts) {
    const double value = TextToReal(T(text)), expected = std::strtod(text, nullptr);
    // Compares the bytes, not the values: 0.0 == -0.0 holds, so a plain comparison would miss a
    // lost sign in "-0".
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << '"' << text << '"' << value;
  }
}

// A typed number: the comma is a decimal separator like the point, the last
// separator is the decimal one, and a whole number ends at it.
TEST(TypedNumbers, DecimalCommaAndWholeNumbers) {
  struct Case {
    const char* text;
    double real;
    std::int32_t whole;
  } cases[] = {
      {"1250,50", 1250.5, 1250}, {"12,5", 12.5, 12},       {"12.7", 12.7, 12},         {"12,7", 12.7, 12},
      {"-3,25", -3.25, -3},      {",5", 0.5, 0},           {"1.250,50", 1250.5, 1250}, {"1,250.50", 1250.5, 1250},
      {" 60", 60, 60},           {"12a3", 123, 123},       {"", 0, 0},                 {"1 250,5", 1250.5, 1250},
      {"    60", 60, 60},        {"   -5.00", -5, -5},     {"7,", 7, 7},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TypedTextToReal(T(c.text)), c.real) << '"' << c.text << '"';
    EXPECT_EQ(TypedTextToLong(T(c.text)), c.whole) << '"' << c.text << '"';
  }
}

// What reads as a typed number and what does not.
TEST(TypedNumbers, ThousandsSignsAndLetters) {
  struct Case {
    const char* text;
    // The check is stricter than the readers: "12a3" is refused here although TypedTextToReal
    // makes 123 of it. Blanks must part groups of three digits, so "1 250 000" passes and "1 25"
    // does not. An empty or blank text passes, and the readers give 0 for an empty one.
    bool number;
  } cases[] = {
      {"1 250,50", true}, {"1.250,50", true}, {"1,250.50", true}, {"1250,5", true},  {"-12,5", true},
      {"+7", true},       {"   -5.00", true}, {",5", true},       {"7,", true},      {"", true},
      {"   ", true},      {"1 250 000", true}, {"1.250", true},   {"abc", false},    {"12a3", false},
      {"12,3,4", false},  {"1 25", false},    {"12 345,6 7", false}, {"--5", false}, {"+-5", false},
      {"5-", false},      {"- 5", false},     {".", false},       {"-", false},      {"1..250", false},
      {"1E5", false},     {"$10", false},     {"1250,50,", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTypedNumber(T(c.text)), c.number) << '"' << c.text << '"';
}

// The boxes of a date: what exists, and the century of a short year.
class TypedDates : public ScreenTest {};

TEST_F(TypedDates, DaysThatExist) {
  terminal().setDate(*MakeSystemDate(2026, 12, 25));
  // Blanks around the digits of a box are ignored, but not between them: "27  " is 2027 and "2 7 "
  // is no year. A year of three digits is refused, as is "2O27", which holds a letter O.
  struct Case {
    const char *day, *month, *year, *date;  // date nullptr: no date
  } cases[] = {
      {"1 ", "3 ", "27  ", "20270301"},  {"01", "03", "2027", "20270301"}, {" 1", "3", "5", "20050301"},
      {"29", "02", "2027", "20270229"},  {"29", "02", "2028", "20280229"}, {"31", "12", "1990", "19901231"},
      {"31", "04", "2027", nullptr},     {"32", "01", "2027", nullptr},    {"15", "13", "2027", nullptr},
      {"30", "02", "2028", nullptr},     {"00", "03", "2027", nullptr},    {"15", "00", "2027", nullptr},
      {"ab", "03", "2027", nullptr},     {"1 ", "  ", "2027", nullptr},    {"1 ", "3 ", "    ", nullptr},
      {"1 ", "3 ", "2 7 ", nullptr},     {"1 ", "3 ", "2O27", nullptr},    {"1 ", "3 ", "202 ", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<ShortString> date = TypedDate(T(c.day), T(c.month), T(c.year));
    // Both sides turn a missing date into "none", so the null pointer is never made into a string
    // and a refusal compares like any other result.
    EXPECT_EQ(date ? date->str() : "none", c.date ? c.date : "none") << c.day << '.' << c.month << '.' << c.year;
  }
}

TEST(NumberTexts, RightAlignedAndNeverCut) {
  // The width is a minimum: 7 in two columns gets a blank in front, while 123 in two columns stays
  // whole.
  EXPECT_EQ(U(LongToText(7, 2)), " 7");
  EXPECT_EQ(U(LongToText(123, 2)), "123");
  EXPECT_EQ(U(LongToText(-5, 0)), "-5");
  EXPECT_EQ(U(LongToText(-5, 4)), "  -5");
  EXPECT_EQ(U(LongToText(INT32_MIN, 0)), "-2147483648");
  EXPECT_EQ(U(RealToText(2.5, 8)), "    2.50");
  EXPECT_EQ(U(RealToText(0, 0)), "0.00");
  EXPECT_EQ(U(RealToText(-2.5, 0)), "-2.50");
  EXPECT_EQ(U(RealToText(1234.567, 3)), "1234.57");
  // A value that rounds to zero loses its minus sign; -2.5 above keeps it.
  EXPECT_EQ(U(RealToText(-0.001, 5)), " 0.00");
  EXPECT_EQ(U(RealToText(2.5, 8, 3)), "   2.500");
  EXPECT_EQ(U(RealToText(12.3456, 0, 3)), "12.346");
  EXPECT_EQ(U(RealToText(1e10, 0)), "10000000000.00");
}

// Widths at the edges: none or negative, past the text's 255 bytes, and
// values that fill the text.
TEST(NumberTexts, WidthsAtTheEdgesOfTheText) {
  struct Case {
    ShortString text;
    std::string expected;
  };
  // A ShortString ends at 255 bytes and the excess is lost on the right. 42 in a width of 256 is
  // 254 blanks and two digits, so the 2 goes; in a width of 1000 no digit is left. Negative widths
  // and decimals count as 0, and decimals stop at 20. RightAlignText adds at most 80 blanks, the
  // limit Spaces has too.
  const std::string blanks255(255, ' ');
  const Case cases[] = {
      {LongToText(42, -7), "42"},
      {LongToText(42, 255), std::string(253, ' ') + "42"},
      {LongToText(42, 256), blanks255.substr(0, 254) + "4"},
      {LongToText(42, 1000), blanks255},
      {LongToText(-1, 254), std::string(252, ' ') + "-1"},
      {RealToText(-0.0, 6), "  0.00"},
      {RealToText(-0.004, -1), "0.00"},
      {RealToText(-0.005, 0), "-0.01"},
      {RealToText(1.5, 3, -2), "  2"},
      {RealToText(1.0, 2, 40), "1." + std::string(20, '0')},
      {RightAlignText(ShortString::Repeat(255, 'x'), 100), std::string(100, 'x')},
      {RightAlignText(ShortString::FromBytes("ab"), 255), std::string(80, ' ') + "ab"},
      {RightAlignText(ShortString::FromBytes(" a\tb"), 3), "  a"},
      {RightAlignText(ShortString::FromBytes("ab"), -4), ""},
      {DbfDateToDisplay(ShortString::FromBytes("1995")), "  .  .1995"},
      {DbfDateToDisplay(ShortString::FromBytes("199503141")), "14.03.1995"},
      {DbfDateToDisplay(ShortString()), "  .  .    "},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].text.str(), cases[i].expected) << "case " << i;
  EXPECT_EQ(RealToText(1e300, 0, 20).size(), 255u);  // 301 digits and the decimals, cut
}

TEST(NumberTexts, AmountsOfTwoDecimalsComeBackAsTyped) {
  // Steps of 7 cents still reach every ending from .00 to .99, since 7 and 100 share no factor.
  for (int cents = 0; cents <= 2000000; cents += 7) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d.%02d", cents / 100, cents % 100);
    double value = TextToReal(ShortString::FromBytes(expected));
    ASSERT_EQ(U(RealToText(value, 0)), expected);
    // Zero is the exception: negated it is -0.0, which must print without a sign.
    ASSERT_EQ(U(RealToText(-value, 0)), cents ? std::string("-") + expected : expected);
  }
}

// The flag lets a blank belong to the word: "AB CD" gives "AB" without it and the whole text with
// it. A tab ends the word even then, and a first letter outside the range, such as Ž, leaves it
// empty.
TEST(TextHelpers, LeadingWordStopsOutsideItsRange) {
  EXPECT_EQ(U(LeadingWord(T("AB CD"), false)), "AB");
  EXPECT_EQ(U(LeadingWord(T("AB CD"), true)), "AB CD");
  EXPECT_EQ(U(LeadingWord(T("Žilina"), false)), "");
  EXPECT_EQ(U(LeadingWord(T("Žilina"), true)), "");
  EXPECT_EQ(U(LeadingWord(T("abc{d"), true)), "abc");
  EXPECT_EQ(U(LeadingWord(T("zz~"), false)), "zz");
  EXPECT_EQ(U(LeadingWord(T("A\tB"), true)), "A");
  EXPECT_EQ(U(LeadingWord(T(""), true)), "");
}

// Blanks go first, even inner ones, and then the left end is kept: "12345678" in four columns is
// "1234". A control byte or \xFF ends the text, so what follows it is lost before the padding is
// added.
TEST(TextHelpers, RightAlignTextSqueezesBlanksAndCuts) {
  EXPECT_EQ(U(RightAlignText(T("1 234"), 6)), "  1234");
  EXPECT_EQ(U(RightAlignText(T("12345678"), 4)), "1234");
  // The literal is in two parts because a hex escape takes in every hex digit after it, and c and
  // d are hex digits.
  EXPECT_EQ(U(RightAlignText(T("ab\x01" "cd"), 5)), "   ab");
  EXPECT_EQ(U(RightAlignText(ShortString::FromBytes("a b\xFF" "cd"), 4)), "  ab");
  EXPECT_EQ(U(RightAlignText(T(""), 3)), "   ");
  EXPECT_EQ(U(RightAlignText(T("abc"), 0)), "");
}

TEST(TextHelpers, SpacesAtMostEighty) {
  EXPECT_EQ(Spaces(100).size(), 80u);
  EXPECT_EQ(Spaces(80).size(), 80u);
  EXPECT_EQ(Spaces(5), ShortString::Repeat(5, ' '));
  EXPECT_TRUE(Spaces(0).empty());
  EXPECT_TRUE(Spaces(-3).empty());
}

TEST(Dates, DisplayForm) {
  EXPECT_EQ(U(DbfDateToDisplay(T("19950314"))), "14.03.1995");
  // An empty date keeps its points and its ten columns.
  EXPECT_EQ(U(DbfDateToDisplay(T("        "))), "  .  .    ");
}

TEST(Dates, DayNumbersRoundTripOneDayLater) {
  struct Case {
    const char* date;
    const char* dayAfter;
  };
  const Case cases[] = {{"19950310", "19950311"}, {"19951130", "19951201"}, {"19951215", "19951216"},
                        {"19951231", "19960101"}, {"19950101", "19950102"}, {"19950228", "19950301"},
                        {"19960228", "19960229"}, {"20270228", "20270301"}, {"20000228", "20000229"},
                        {"21000228", "21000301"}, {"20280229", "20280301"}, {"20261231", "20270101"}};
  // DayNumberToDate(n) gives the day whose own number is n + 1, so a round trip lands one day
  // later.
  for (const auto& c : cases) EXPECT_EQ(U(DayNumberToDate(DateToDayNumber(T(c.date)))), c.dayAfter) << c.date;

  EXPECT_EQ(DateToDayNumber(T("20270101")) - DateToDayNumber(T("20261231")), 1);
  // k days after d, as the deadline rule counts them.
  struct Later {
    const char* date;
    int days;
    const char* later;
  } laters[] = {{"19950310", 10, "19950320"}, {"19951225", 14, "19960108"}, {"20280215", 14, "20280229"},
                {"20271220", 14, "20280103"}, {"20270215", 14, "20270301"}, {"20261231", 1, "20270101"}};
  // The - 1 makes up for that shift: 10 March plus 10 days must be 20 March, not the 21st.
  for (const Later& l : laters)
    EXPECT_EQ(U(DayNumberToDate(DateToDayNumber(T(l.date)) + l.days - 1)), l.later) << l.date << " + " << l.days;
}

// Day numbers are Python's date ordinals (1 January of year 1 is day 1),
// checked on every day of four centuries of ordinary dates.
TEST(Dates, DayNumbersAreTheOrdinalsOfPython) {
  std::string out;
  FILE* p = popen("/usr/bin/python3 -c \"import datetime\n"
                  "d = datetime.date(1900, 1, 1)\n"
                  "while d.year < 2300:\n"
                  "    print(d.strftime('%Y%m%d'), d.toordinal())\n"
                  "    d += datetime.timedelta(days=1)\"",
                  "r");
  ASSERT_NE(p, nullptr);
  char buffer[65536];
  // Reads to the end of the output before pclose, so the script is never cut off while still
  // printing.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  // popen succeeds once the shell starts; a missing or failing python3 shows only in this status.
  ASSERT_EQ(pclose(p), 0);
  int days = 0;
  // Each line is eight digits of date, a blank and the ordinal, which therefore starts at offset
  // 9. The condition asks for at least one character there.
  for (std::size_t at = 0; at + 9 < out.size(); ++days) {
    std::size_t end = out.find('\n', at);
    ShortString date = ShortString::FromBytes(out.substr(at, 8));
    std::int32_t ordinal = std::stoi(out.substr(at + 9, end - at - 9));
    ASSERT_EQ(DateToDayNumber(date), ordinal) << date.str();
    ASSERT_EQ(DayNumberToDate(ordinal - 1), date) << ordinal;
    at = end + 1;
  }
  // 400 years of 365 days are 146000, plus 97 leap days, as 1900, 2100 and 2200 have none. The
  // count also keeps empty output from passing.
  EXPECT_EQ(days, 146097);
}

TEST(Dates, EmptyDatesAndMonthsOutsideTheYearStayInsideTheTable) {
  EXPECT_EQ(DateToDayNumber(T("        ")), 0);
  EXPECT_EQ(DateToDayNumber(T("")), 0);
  const std::int32_t first = DateToDayNumber(T("19950101"));
  // Day 15 of the month taken as January is 14 days after the first.
  EXPECT_EQ(DateToDayNumber(T("19950015")), first + 14);                      // month 00 counts as January
  EXPECT_EQ(DateToDayNumber(T("19951301")), DateToDayNumber(T("19951201")));  // month 13 as December
  EXPECT_EQ(DateToDayNumber(T("19959901")), DateToDayNumber(T("19951201")));
  EXPECT_EQ(DateToDayNumber(T("20270229")), DateToDayNumber(T("20270301")));  // a stored 29 February is read as it is
  // Numbers below 1 give the first day of year 1, its year padded with blanks to four columns;
  // numbers too large stop at the end of 9999.
  EXPECT_EQ(U(DayNumberToDate(0)), "   10101");
  EXPECT_EQ(U(DayNumberToDate(-5)), "   10101");
  EXPECT_EQ(U(DayNumberToDate(INT32_MAX)), "99991231");
}

TEST(Calendar, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2028));
  EXPECT_TRUE(IsLeapYear(2000));
  // A century year is a leap year only when 400 divides it, so 2000 is one and 2100 is not.
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(2027));
  EXPECT_EQ(DaysInMonth(2028, 2), 29);
  EXPECT_EQ(DaysInMonth(2027, 2), 28);
  EXPECT_EQ(DaysInMonth(2027, 12), 31);
  EXPECT_EQ(DaysInMonth(2027, 4), 30);
}

class TodayTextTest : public ScreenTest {};

TEST_F(TodayTextTest, BothStylesFromTheSystemDate) {
  terminal().setDate(*MakeSystemDate(1995, 3, 6));
  // Style 1 writes the Slovak weekday, two blanks and the date without leading zeros.
  EXPECT_EQ(U(TodayText(1)), "Pondelok  6/3/1995");
  EXPECT_EQ(U(TodayText(2)), "950306");
  terminal().setDate(*MakeSystemDate(2003, 1, 5));
  EXPECT_EQ(U(TodayText(1)), "Nedeľa  5/1/2003");
  EXPECT_EQ(U(TodayText(2)), "030105");
  // A style other than 1 or 2, here 7, gives the same six digits of year, month and day as style
  // 2.
  EXPECT_EQ(U(TodayText(7)), "030105");
  terminal().setDate(*MakeSystemDate(2010, 12, 16));
  EXPECT_EQ(U(TodayText(1)), "Štvrtok  16/12/2010");
  EXPECT_EQ(U(TodayText(2)), "101216");
}

}  // namespace
