#include "formats/convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "terminal/console.h"
#include "text/cp852.h"

namespace {

constexpr std::int64_t kDigitLimit = 268435456;  // a digit after this much does not fit

ShortString WithoutBlanks(const ShortString& text) {
  ShortString out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ') out += text[i];
  return out;
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

int HexValue(std::uint8_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A reading either gives a value or the position of the first byte that
// does not fit (the text's length when the text as a whole does not fit).
template <typename T>
struct Reading {
  std::optional<T> value;
  std::size_t badPosition = 0;
};

Reading<std::int32_t> ReadLong(const ShortString& t) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  bool hex = i < t.size() && t[i] == '$';
  if (hex) ++i;
  if (i == t.size()) return {std::nullopt, i};
  std::int64_t value = 0;
  for (; i < t.size(); ++i) {
    int digit = hex ? HexValue(t[i]) : (IsDigit(t[i]) ? t[i] - '0' : -1);
    if (digit < 0 || value >= kDigitLimit) return {std::nullopt, i};
    value = value * (hex ? 16 : 10) + digit;
  }
  if (negative) value = -value;
  if (hex) return {static_cast<std::int32_t>(static_cast<std::uint32_t>(value)), 0};
  if (value > INT32_MAX || value < INT32_MIN) return {std::nullopt, t.size()};
  return {static_cast<std::int32_t>(value), 0};
}

Reading<double> ReadReal(const ShortString& t) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    return i - start;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // ".5" is a half: an amount typed without its leading zero must not
  // read as ten times its value.
  std::size_t whole = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (digits() == 0) return {std::nullopt, i};
  } else if (whole == 0) {
    return {std::nullopt, i};
  }
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return {std::nullopt, i};
  }
  if (i < t.size()) return {std::nullopt, i};
  std::string_view text = t.view();
  if (text[0] == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || std::fabs(value) > 1.7e38)
    return {std::nullopt, t.size()};
  return {value, 0};
}

// Drops the byte that does not fit and reads again; a text that does not fit
// as a whole loses its last byte.
template <typename T, typename ReadFn>
T ReadForgiving(ShortString text, ReadFn read) {
  while (!text.empty()) {
    auto reading = read(text);
    if (reading.value) return *reading.value;
    std::size_t cut = std::min(reading.badPosition, text.size() - 1);
    text = text.substr(0, cut) + text.substr(cut + 1);
  }
  return T{};
}

// Blanks in front up to the width, cut at the text's 255 bytes. Built in
// place: reports format several numbers for every order.
ShortString PadLeft(std::string_view digits, int width) {
  const std::size_t pad =
      width > 0 && digits.size() < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - digits.size() : 0;
  ShortString out = ShortString::Repeat(pad, ' ');
  const std::size_t n = std::min(digits.size(), ShortString::kCapacity - out.size());
  std::memcpy(out.data() + out.size(), digits.data(), n);
  out.resize(out.size() + n);
  return out;
}

ShortString TwoDigits(int v) {
  std::string s = std::to_string(v);
  if (v < 10) s = "0" + s;
  return ShortString::FromBytes(s);
}

ShortString Number(int v) { return ShortString::FromBytes(std::to_string(v)); }

bool IsDecimalSeparator(std::uint8_t c) { return c == '.' || c == ','; }

// The typed text with its last separator as the decimal point and the
// separators before it left out.
ShortString WithDecimalPoint(const ShortString& text) {
  std::size_t last = text.size();
  for (std::size_t i = 0; i < text.size(); ++i)
    if (IsDecimalSeparator(text[i])) last = i;
  ShortString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == last) out += '.';
    else if (!IsDecimalSeparator(text[i])) out += text[i];
  }
  return out;
}

constexpr std::int32_t kFirstYear = 1, kLastYear = 9999;

std::int32_t DaysBeforeYear(std::int32_t year) {
  std::int32_t y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

int DaysBeforeMonthOf(std::int32_t year, int month) {
  return DaysBeforeMonth[static_cast<std::size_t>(month)] + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

}  // namespace

namespace {

// A whole number as the tables store it: blanks, an optional minus, one to
// nine digits, blanks; or only blanks (an empty field), which read as 0.
// Nothing for any other text.
std::optional<std::int32_t> PlainWholeNumber(std::string_view t) {
  std::size_t i = 0, n = t.size();
  while (i < n && t[i] == ' ') ++i;
  while (n > i && t[n - 1] == ' ') --n;
  if (i == n) return 0;
  bool negative = i < n && t[i] == '-';
  if (negative) ++i;
  if (i == n || n - i > 9) return std::nullopt;
  std::int32_t value = 0;
  for (; i < n; ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    value = value * 10 + (t[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::int32_t TextToLong(const ShortString& text) {
  if (std::optional<std::int32_t> plain = PlainWholeNumber(text.view())) return *plain;
  ShortString t = text;
  if (t.size() < 2) t = "0"_cp + t;
  return ReadForgiving<std::int32_t>(WithoutBlanks(t), ReadLong);
}

namespace {

// A number as the tables store it: blanks, an optional minus, digits with
// at most one point between them (at least one digit after a point), blanks;
// 15 digits at most, so that the digits and the power of ten are exact and
// their quotient is the double nearest the decimal value, as a full reading
// gives it. Only blanks (an empty field) read as 0. Nothing for any other text.
std::optional<double> PlainDecimal(std::string_view t) {
  std::size_t i = 0, n = t.size();
  while (i < n && t[i] == ' ') ++i;
  while (n > i && t[n - 1] == ' ') --n;
  if (i == n) return 0.0;
  bool negative = i < n && t[i] == '-';
  if (negative) ++i;
  std::uint64_t digits = 0;
  int count = 0, decimals = -1;
  for (; i < n; ++i) {
    char c = t[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (++count > 15) return std::nullopt;
      if (decimals >= 0) ++decimals;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0 || decimals == 0) return std::nullopt;
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  double value = static_cast<double>(digits) / kPowers[std::max(decimals, 0)];
  return negative ? -value : value;
}

}  // namespace

double TextToReal(const ShortString& text) {
  if (std::optional<double> plain = PlainDecimal(text.view())) return *plain;
  return ReadForgiving<double>(WithoutBlanks(text), ReadReal);
}

std::int32_t TypedTextToLong(const ShortString& text) {
  ShortString t = WithDecimalPoint(text);
  std::size_t point = 0;
  while (point < t.size() && t[point] != '.') ++point;
  return TextToLong(t.substr(0, point));
}

double TypedTextToReal(const ShortString& text) { return TextToReal(WithDecimalPoint(text)); }

namespace {

std::string_view Trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

bool AllDigits(std::string_view t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(static_cast<std::uint8_t>(c)); });
}

// The whole part of a typed number: digits, or groups of digits whose
// separators (blanks, points, commas) stand between thousands.
bool IsGroupedWholePart(std::string_view t) {
  std::size_t separator = t.find_first_of(" .,");
  if (separator == std::string_view::npos) return AllDigits(t);
  if (separator == 0 || separator > 3 || !AllDigits(t.substr(0, separator))) return false;
  for (t.remove_prefix(separator); !t.empty(); t.remove_prefix(4))
    if (t.size() < 4 || !AllDigits(t.substr(1, 3))) return false;
  return true;
}

}  // namespace

bool IsTypedNumber(const ShortString& text) {
  std::string_view t = Trimmed(text.view());
  if (t.empty()) return true;
  if (t.front() == '+' || t.front() == '-') t.remove_prefix(1);
  std::size_t point = t.find_last_of(".,");
  std::string_view whole = t.substr(0, point), decimals = point == std::string_view::npos ? "" : t.substr(point + 1);
  return whole.size() + decimals.size() > 0 && IsGroupedWholePart(whole) && AllDigits(decimals);
}

std::optional<ShortString> TypedDate(const ShortString& day, const ShortString& month, const ShortString& year) {
  auto number = [](const ShortString& box) -> std::optional<std::int32_t> {
    std::string_view t = Trimmed(box.view());
    if (t.empty() || t.size() > 4 || !AllDigits(t)) return std::nullopt;
    std::int32_t value = 0;
    for (char c : t) value = value * 10 + (c - '0');
    return value;
  };
  std::optional<std::int32_t> d = number(day), m = number(month), y = number(year);
  const std::size_t yearDigits = Trimmed(year.view()).size();
  // Three digits are a year cut short, not a year of the first millennium.
  if (!d || !m || !y || Trimmed(day.view()).size() > 2 || Trimmed(month.view()).size() > 2 || yearDigits == 3)
    return std::nullopt;
  if (yearDigits <= 2) *y += SystemToday().year / 100 * 100;
  if (*m < 1 || *m > 12 || *d < 1 || *d > (*m == 2 ? 29 : DaysInMonth(*y, *m))) return std::nullopt;
  return LongToText(*y, 4) + TwoDigits(*m) + TwoDigits(*d);
}

ShortString LongToText(std::int32_t value, int width) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return PadLeft(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), width);
}

ShortString RealToText(double value, int width, int decimals) {
  decimals = std::clamp(decimals, 0, 20);
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string_view text = ec == std::errc() ? std::string_view(buffer, static_cast<std::size_t>(end - buffer)) : "0";
  // A value that rounds to zero shows no sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) text.remove_prefix(1);
  return PadLeft(text, width);
}

ShortString LeadingWord(const ShortString& text, bool allowBlanks) {
  std::uint8_t lowest = allowBlanks ? ' ' : '!';
  std::size_t n = 0;
  while (n < text.size() && text[n] >= lowest && text[n] <= 'z') ++n;
  return text.substr(0, n);
}

ShortString RightAlignText(const ShortString& text, int width) {
  // The word: the text up to its first control byte or 255, without blanks.
  std::uint8_t word[ShortString::kCapacity];
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size() && text[i] >= 32 && text[i] != 255; ++i)
    if (text[i] != ' ') word[length++] = text[i];
  ShortString out = Spaces(width - static_cast<int>(length));
  const std::size_t n = std::min({length, static_cast<std::size_t>(std::max(width, 0)), ShortString::kCapacity - out.size()});
  std::memcpy(out.data() + out.size(), word, n);
  out.resize(out.size() + n);
  return out;
}

ShortString Spaces(int n) { return ShortString::Repeat(static_cast<std::size_t>(std::clamp(n, 0, 80)), ' '); }

ShortString DbfDateToDisplay(const ShortString& t) {
  // DD.MM.YYYY from YYYYMMDD; a shorter text is read as blank-filled.
  auto at = [&](std::size_t i) { return i < t.size() ? t[i] : std::uint8_t{' '}; };
  ShortString display = ShortString::Repeat(10, '.');
  const std::size_t from[] = {6, 7, 10, 4, 5, 10, 0, 1, 2, 3};  // 10: the point
  for (std::size_t i = 0; i < 10; ++i)
    if (from[i] != 10) display[i] = at(from[i]);
  return display;
}

bool IsLeapYear(std::int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(std::int32_t year, int month) {
  month = std::clamp(month, 1, 12);
  if (month == 12) return 31;
  return DaysBeforeMonthOf(year, month + 1) - DaysBeforeMonthOf(year, month);
}

std::int32_t DateToDayNumber(const ShortString& t) {
  // An empty date reads as year 0, month 0, day 0 and gives 0. A year
  // outside the calendar counts as its nearest year and a month outside the
  // year as its nearest month; the day is counted on from the month's start
  // as it stands, so a stored 29 February of a common year is 1 March.
  std::int32_t year = std::clamp(TextToLong(t.substr(0, 4)), kFirstYear, kLastYear);
  int month = std::clamp(TextToLong(t.substr(4, 2)), 1, 12);
  std::int32_t day = std::clamp(TextToLong(t.substr(6, 2)), -99, 99);
  return DaysBeforeYear(year) + DaysBeforeMonthOf(year, month) + day;
}

ShortString DayNumberToDate(std::int32_t dayNumber) {
  const std::int32_t last = DaysBeforeYear(kLastYear + 1);
  std::int32_t n = std::clamp(dayNumber, 0, last - 1) + 1;  // the day after
  // 400 years are always 146097 days: the year is found near n / 365.2425.
  std::int32_t year = std::clamp(static_cast<std::int32_t>(n / 365.2425) + 1, kFirstYear, kLastYear);
  while (year > kFirstYear && DaysBeforeYear(year) >= n) --year;
  while (year < kLastYear && DaysBeforeYear(year + 1) < n) ++year;
  int rest = n - DaysBeforeYear(year);  // 1 .. 366
  int month = 12;
  while (month > 1 && DaysBeforeMonthOf(year, month) >= rest) --month;
  return LongToText(year, 4) + TwoDigits(month) + TwoDigits(rest - DaysBeforeMonthOf(year, month));
}

ShortString DayName(int weekday) {
  static constexpr std::array<ShortString, 7> kNames = {"Nedeľa"_cp,  "Pondelok"_cp, "Utorok"_cp, "Streda"_cp,
                                                       "Štvrtok"_cp, "Piatok"_cp,   "Sobota"_cp};
  return kNames[static_cast<std::size_t>(std::clamp(weekday, 0, 6))];
}

ShortString TodayText(int style) {
  SystemDate d = SystemToday();
  if (style == 1) return DayName(d.weekday) + "  "_cp + Number(d.day) + "/"_cp + Number(d.month) + "/"_cp + Number(d.year);
  return TwoDigits(d.year % 100) + TwoDigits(d.month) + TwoDigits(d.day);
}
