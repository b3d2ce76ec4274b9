#pragma once
// Conversions between texts, numbers and dates, and small text helpers.
// Reading is forgiving: what does not fit is dropped, and it never fails.

#include <array>
#include <cstdint>

#include "platform/short_string.h"

inline constexpr std::array<int, 13> DaysBeforeMonth = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

std::int32_t TextToLong(const ShortString& text);
double TextToReal(const ShortString& text);
ShortString LongToText(std::int32_t value, int width);
ShortString RealToText(double value, int width, int decimals = 2);
ShortString LeadingWord(const ShortString& text, bool allowBlanks);
ShortString RightAlignText(const ShortString& text, int width);
ShortString Spaces(int n);
ShortString DbfDateToDisplay(const ShortString& yyyymmdd);
std::int32_t DateToDayNumber(const ShortString& yyyymmdd);
ShortString DayNumberToDate(std::int32_t dayNumber);
ShortString TodayText(int style);

// The weekday names, 0 = Sunday.
ShortString DayName(int weekday);
