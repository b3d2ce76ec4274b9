#include "forms/field_values.h"

#include "formats/convert.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/line_editor.h"
#include "ui/window.h"

namespace {

ShortString NormalizeDate(const ShortString& text) {
  ShortString year = text.substr(0, 4), month = text.substr(4, 2), day = text.substr(6, 2);
  if (TextToLong(year) < 1995) year = "1995"_cp;
  std::int32_t m = TextToLong(month);
  if (m < 1 || m > 12) month = "01"_cp, m = 1;
  std::int32_t d = TextToLong(day);
  if (d < 1 || d > 31) day = "01"_cp, d = 1;
  if ((m == 4 || m == 6 || m == 9 || m == 11) && day == "31"_cp) day = "30"_cp;
  // 29 February only in a leap year (of the year as raised above).
  if (int february = DaysInMonth(TextToLong(year), 2); m == 2 && d > february) day = LongToText(february, 2);
  return year + month + day;
}

ShortString NormalizeLogical(const ShortString& text) {
  ShortString out = text;
  if (!out.empty() && out[0] != 'A' && out[0] != 'N' && out[0] != 'a' && out[0] != 'n') out[0] = 'N';
  return out;
}

// Two digits as the date boxes give them back.
ShortString DatePart(std::int32_t value) {
  return value < 10 ? "0"_cp + LongToText(value, 0) : LongToText(value, 2);
}

ShortString ShownValue(int field) {
  const ShortString& value = FieldValueOf(field);
  return TableFieldType(field) == 'D' ? DbfDateToDisplay(value) : value;
}

// A year typed with one or two digits is that year of the current century.
std::int32_t TypedYear(const ShortString& box) {
  std::int32_t year = TextToLong(box);
  int digits = 0;
  for (std::size_t i = 0; i < box.size(); ++i) digits += box[i] >= '0' && box[i] <= '9';
  if (digits == 0 || digits > 2 || year < 0) return year;
  return SystemToday().year / 100 * 100 + year;
}

const FormItem& Item(int itemNumber) { return FormItems[static_cast<std::size_t>(itemNumber)]; }

bool IsItem(int itemNumber) { return itemNumber >= 1 && itemNumber <= kFormItemSlots && Item(itemNumber).field != 0; }

}  // namespace

ShortString NormalizeFieldValue(int fieldNumber, const ShortString& text) {
  if (fieldNumber < 1 || fieldNumber > TableFieldCount()) return text;
  int length = TableFieldLength(fieldNumber);
  ShortString value = text;
  switch (TableFieldType(fieldNumber)) {
    case 'N':
      value = TableFieldDecimals(fieldNumber) != 0 ? RealToText(TypedTextToReal(text), length, 2)
                                                   : LongToText(TypedTextToLong(text), length);
      break;
    case 'D': value = NormalizeDate(text); break;
    case 'L': value = NormalizeLogical(text); break;
    default: break;
  }
  // Padded to the whole field, however wide: a shorter value would leave the
  // bytes of another record behind it when the record is written.
  return (value + ShortString::Repeat(static_cast<std::size_t>(length), ' ')).substr(0, static_cast<std::size_t>(length));
}

ShortString EditFieldValue(int itemNumber, const ShortString& text, const ShortString& restoreText,
                           std::uint8_t firstKey, std::uint8_t secondKey) {
  if (!IsItem(itemNumber)) return text;
  const FormItem& item = Item(itemNumber);
  int c = item.column, r = item.row;
  if (TableFieldType(item.field) != 'D') {
    auto width = static_cast<std::uint8_t>(TableFieldLength(item.field));
    return InputLine(c, r, width, text, restoreText, firstKey, secondKey);
  }
  ShortString day = InputLine(c, r, 2, text.substr(6, 2), restoreText.substr(6, 2), firstKey, secondKey);
  ShortString month = InputLine(c + 3, r, 2, text.substr(4, 2), restoreText.substr(4, 2), line_replay::kNothing, ' ');
  ShortString year = InputLine(c + 6, r, 4, text.substr(0, 4), restoreText.substr(0, 4), line_replay::kNothing, ' ');
  return LongToText(TypedYear(year), 4) + DatePart(TextToLong(month)) + DatePart(TextToLong(day));
}

void ShowFormItem(int itemNumber) {
  if (!IsItem(itemNumber)) return;
  const FormItem& item = Item(itemNumber);
  GotoXY(item.column, item.row);
  WriteText(ShownValue(item.field));
  GotoXY(item.column, item.row);
}

void PaintFormValues() {
  for (int i = 1; i <= kFormItemSlots; ++i) ShowFormItem(i);
}
