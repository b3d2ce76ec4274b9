#include "formats/convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp852.h"
#include "support/reset_state.h"

namespace {

ShortString T(std::string_view utf8) { return cp852::ShortFromUtf8(utf8); }
std::string U(const ShortString& s) { return cp852::ToUtf8(s); }

TEST(TextToLong, ReadsWhatFitsAndDropsTheRest) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"", 0},           {" 1 2 ", 12},      {"-", 0},           {"x5", 5},
      {"12a3", 123},     {"1.5", 15},        {"-5", -5},         {"5-", 5},
      {"abc", 0},        {"7", 7},           {" ", 0},           {"+42", 42},
      {"0012", 12},      {"1 000", 1000},    {"$FF", 255},       {"-$10", -16},
      {"   42", 42},     {"  -7 ", -7},      {"123456789", 123456789}, {"1234567890", 1234567890},
      {"$FG", 15},       {"$FFFFFFFF", -1},  {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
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
  const char* texts[] = {"   5920.00", "  -12.345 ", "0.1",     "    0.07", "-0",
                         "123456789012.345", "1234567890123456", "99999999.99", "  .5 ", "0000.30"};
  for (const char* text : texts) {
    const double value = TextToReal(T(text)), expected = std::strtod(text, nullptr);
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << '"' << text << '"' << value;
  }
}

TEST(NumberTexts, RightAlignedAndNeverCut) {
  EXPECT_EQ(U(LongToText(7, 2)), " 7");
  EXPECT_EQ(U(LongToText(123, 2)), "123");
  EXPECT_EQ(U(LongToText(-5, 0)), "-5");
  EXPECT_EQ(U(LongToText(-5, 4)), "  -5");
  EXPECT_EQ(U(LongToText(INT32_MIN, 0)), "-2147483648");
  EXPECT_EQ(U(RealToText(2.5, 8)), "    2.50");
  EXPECT_EQ(U(RealToText(0, 0)), "0.00");
  EXPECT_EQ(U(RealToText(-2.5, 0)), "-2.50");
  EXPECT_EQ(U(RealToText(1234.567, 3)), "1234.57");
  EXPECT_EQ(U(RealToText(-0.001, 5)), " 0.00");
  EXPECT_EQ(U(RealToText(2.5, 8, 3)), "   2.500");
  EXPECT_EQ(U(RealToText(12.3456, 0, 3)), "12.346");
  EXPECT_EQ(U(RealToText(1e10, 0)), "10000000000.00");
}

TEST(NumberTexts, AmountsOfTwoDecimalsComeBackAsTyped) {
  for (int cents = 0; cents <= 2000000; cents += 7) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d.%02d", cents / 100, cents % 100);
    double value = TextToReal(ShortString::FromBytes(expected));
    ASSERT_EQ(U(RealToText(value, 0)), expected);
    ASSERT_EQ(U(RealToText(-value, 0)), cents ? std::string("-") + expected : expected);
  }
}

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

TEST(TextHelpers, RightAlignTextSqueezesBlanksAndCuts) {
  EXPECT_EQ(U(RightAlignText(T("1 234"), 6)), "  1234");
  EXPECT_EQ(U(RightAlignText(T("12345678"), 4)), "1234");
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
  EXPECT_EQ(U(DbfDateToDisplay(T("        "))), "  .  .    ");
}

TEST(Dates, DayNumbersRoundTripOneDayLater) {
  struct Case {
    const char* date;
    const char* dayAfter;
  };
  const Case cases[] = {{"19950310", "19950311"}, {"19951130", "19951201"}, {"19951215", "19951216"},
                        {"19951231", "19960101"}, {"19950101", "19950102"}, {"19950228", "19950301"}};
  for (const auto& c : cases) EXPECT_EQ(U(DayNumberToDate(DateToDayNumber(T(c.date)))), c.dayAfter) << c.date;

  EXPECT_EQ(DateToDayNumber(T("19951231")), 1996 * 365);
  EXPECT_EQ(DateToDayNumber(T("19960101")), 1996 * 365 + 1);
  EXPECT_EQ(U(DayNumberToDate(1996 * 365)), "19960101");
  // k days after d, as the deadline rule counts them.
  EXPECT_EQ(U(DayNumberToDate(DateToDayNumber(T("19950310")) + 10 - 1)), "19950320");
  EXPECT_EQ(U(DayNumberToDate(DateToDayNumber(T("19951225")) + 14 - 1)), "19960108");
}

TEST(Dates, EmptyDatesAndMonthsOutsideTheYearStayInsideTheTable) {
  EXPECT_EQ(DateToDayNumber(T("        ")), 0);
  EXPECT_EQ(DateToDayNumber(T("")), 0);
  EXPECT_EQ(DateToDayNumber(T("19950015")), 1995 * 365 + 15);        // month 00 counts as January
  EXPECT_EQ(DateToDayNumber(T("19951301")), 1995 * 365 + 334 + 1);   // month 13 as December
  EXPECT_EQ(DateToDayNumber(T("19959901")), 1995 * 365 + 334 + 1);
  EXPECT_EQ(U(DayNumberToDate(0)), "   00101");
  EXPECT_EQ(U(DayNumberToDate(-5)), "   00101");
}

class TodayTextTest : public ScreenTest {};

TEST_F(TodayTextTest, BothStylesFromTheSystemDate) {
  terminal().setDate(*MakeSystemDate(1995, 3, 6));
  EXPECT_EQ(U(TodayText(1)), "Pondelok  6/3/1995");
  EXPECT_EQ(U(TodayText(2)), "950306");
  terminal().setDate(*MakeSystemDate(2003, 1, 5));
  EXPECT_EQ(U(TodayText(1)), "Nedeľa  5/1/2003");
  EXPECT_EQ(U(TodayText(2)), "030105");
  EXPECT_EQ(U(TodayText(7)), "030105");
  terminal().setDate(*MakeSystemDate(2010, 12, 16));
  EXPECT_EQ(U(TodayText(1)), "Štvrtok  16/12/2010");
  EXPECT_EQ(U(TodayText(2)), "101216");
}

}  // namespace
