#pragma once
// Conversions between texts, numbers and dates, and small text helpers.
// Reading is forgiving: what does not fit is dropped, and it never fails.

#include <array>
#include <cstdint>
#include <optional>

#include "text/short_string.h"

// Days before the first of each month (1..12) in a year that is not a leap year.
inline constexpr std::array<int, 13> DaysBeforeMonth = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

std::int32_t TextToLong(const ShortString& text);
double TextToReal(const ShortString& text);

// Numbers as the user types them: a comma is a decimal separator like the
// point (the last separator is the decimal one; those before it group
// thousands and are dropped). A whole number is what stands before the
// decimal separator, so 12,7 typed for a whole number is 12.
std::int32_t TypedTextToLong(const ShortString& text);
double TypedTextToReal(const ShortString& text);

// Whether a typed text reads as such a number: an optional sign, digits
// that blanks, points or commas group in thousands of three, and the
// decimal separator with its digits. A text of blanks reads as 0.
bool IsTypedNumber(const ShortString& text);

// A date typed in the three boxes of a date field, as YYYYMMDD: a day and a
// month of one or two digits, a year of one to four (of one or two: of the
// current century). Nothing when a box holds anything else or the date does
// not exist; 29 February passes in every year, as the stored form has it.
std::optional<ShortString> TypedDate(const ShortString& day, const ShortString& month, const ShortString& year);

// The Gregorian calendar.
bool IsLeapYear(std::int32_t year);
int DaysInMonth(std::int32_t year, int month);
ShortString LongToText(std::int32_t value, int width);
ShortString RealToText(double value, int width, int decimals = 2);
ShortString LeadingWord(const ShortString& text, bool allowBlanks);
ShortString RightAlignText(const ShortString& text, int width);
ShortString Spaces(int n);
ShortString DbfDateToDisplay(const ShortString& yyyymmdd);
// Day numbers count the days of the Gregorian calendar, 1 January of year 1
// being day 1. The two directions are one day apart:
// DayNumberToDate(DateToDayNumber(d)) is the day after d, so the date k days
// after d is DayNumberToDate(DateToDayNumber(d) + k - 1).
std::int32_t DateToDayNumber(const ShortString& yyyymmdd);
ShortString DayNumberToDate(std::int32_t dayNumber);
ShortString TodayText(int style);

// The weekday names, 0 = Sunday.
ShortString DayName(int weekday);
