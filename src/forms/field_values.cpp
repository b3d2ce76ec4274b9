/*
 * Carries values between the current record and the screen form. EnterFieldValue runs the editor,
 * checks the result, and passes an accepted text through NormalizeFieldValue into FieldValueOf;
 * ShowFormItem paints from that same store. Item numbers lead through FormItems to a field number,
 * whose type picks the editing and the stored form. The form's items and the open table must
 * therefore belong together.
 */
#include "forms/field_values.h"

#include "formats/convert.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "text/shared_texts.h"
#include "ui/line_editor.h"
#include "ui/window.h"

namespace {

// Repairs a YYYYMMDD text part by part instead of refusing it. The year comes first because the
// February check depends on it: 20230231 becomes 20230228, and 19900431 becomes 19950430.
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

// Looks at the first character only and keeps its letter case; an empty text stays empty here and
// turns into blanks when the caller pads it.
ShortString NormalizeLogical(const ShortString& text) {
  ShortString out = text;
  if (!out.empty() && out[0] != 'A' && out[0] != 'N' && out[0] != 'a' && out[0] != 'n') out[0] = 'N';
  return out;
}

ShortString ShownValue(int field) {
  const ShortString& value = FieldValueOf(field);
  return TableFieldType(field) == 'D' ? DbfDateToDisplay(value) : value;
}

const FormItem& Item(int itemNumber) { return FormItems[static_cast<std::size_t>(itemNumber)]; }

// The range is tested before the slot is read, so an item number outside 1..80 never indexes the
// array.
bool IsItem(int itemNumber) { return itemNumber >= 1 && itemNumber <= kFormItemSlots && Item(itemNumber).field != 0; }

}  // namespace

ShortString NormalizeFieldValue(int fieldNumber, const ShortString& text) {
  // With no such field there is no length to pad to, so the text goes back as it came.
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

FieldEdit EditFieldValue(int itemNumber, const ShortString& text, const ShortString& restoreText,
                         std::uint8_t firstKey, std::uint8_t secondKey) {
  if (!IsItem(itemNumber)) return {text};
  const FormItem& item = Item(itemNumber);
  const int c = item.column, r = item.row;
  if (TableFieldType(item.field) != 'D') {
    LineEdit edit = EditLine({c, r, static_cast<std::uint8_t>(TableFieldLength(item.field))}, text, restoreText,
                             restoreText, firstKey, secondKey);
    return {edit.text, edit.end == LineEnd::kEsc};
  }
  // Day, month and year, each box from its part of the text. A separator
  // right after a box that ran full is the one between the two boxes.
  struct Box {
    int column;
    std::uint8_t width;
    std::size_t from;
  };
  // The stored order is year, month, day, but the boxes run day, month, year. For 20240315 at
  // column 10, "15" stands at 10, "03" at 13 and "2024" at 16, which leaves columns 12 and 15 for
  // the separators.
  const Box boxes[] = {{c, 2, 6}, {c + 3, 2, 4}, {c + 6, 4, 0}};
  ShortString parts[3];
  LineEnd before = LineEnd::kKey;
  for (std::size_t b = 0; b < 3; ++b) {
    const Box& box = boxes[b];
    const ShortString value = restoreText.substr(box.from, box.width);
    // The keys that opened the edit go to the day box alone; replaying them in the month or year
    // would enter them again.
    LineEdit edit = EditLine({box.column, r, box.width}, text.substr(box.from, box.width), value, value,
                             b == 0 ? firstKey : line_replay::kNothing, b == 0 ? secondKey : std::uint8_t{' '},
                             before == LineEnd::kFull ? SeparatorKeys::kEndDropFirst : SeparatorKeys::kEnd);
    // Esc in a later box also drops what the earlier boxes took in.
    if (edit.end == LineEnd::kEsc) return {restoreText, true};
    parts[b] = edit.text;
    before = edit.end;
  }
  std::optional<ShortString> date = TypedDate(parts[0], parts[1], parts[2]);
  // The field's old text is returned along with the flag, so a caller never receives a half-typed
  // date.
  if (!date) return {restoreText, false, true};
  return {*date};
}

// Only an accepted value is written to the field. It returns straight after storing, without
// painting the item again, whereas Esc and a refusal both repaint it.
FieldEntry EnterFieldValue(int itemNumber, const ShortString& start, std::uint8_t firstKey, std::uint8_t secondKey) {
  if (!IsItem(itemNumber)) return FieldEntry::kKept;
  const int field = Item(itemNumber).field;
  const std::uint8_t colours = TextAttribute();
  FieldEdit edit = EditFieldValue(itemNumber, start, FieldValueOf(field), firstKey, secondKey);
  ShortString refusal;
  if (edit.noDate) refusal = "Nesprávny dátum"_cp;
  else if (!edit.escaped && TableFieldType(field) == 'N' && !IsTypedNumber(edit.text)) refusal = shared_text::kNotANumber;
  if (!edit.escaped && refusal.empty()) {
    FieldValueOf(field) = NormalizeFieldValue(field, edit.text);
    return FieldEntry::kStored;
  }
  SetTextAttribute(colours);
  // The field still holds its old value here, so this replaces the typed text on the screen before
  // the message waits for a key.
  ShowFormItem(itemNumber);
  if (edit.escaped) return FieldEntry::kKept;
  ShowMessage(refusal, message_mode::kWaitKey);
  return FieldEntry::kRefused;
}

void ShowFormItem(int itemNumber) {
  if (!IsItem(itemNumber)) return;
  const FormItem& item = Item(itemNumber);
  GotoXY(item.column, item.row);
  WriteText(ShownValue(item.field));
  // Writing moved the cursor past the value; this puts it back on the first character.
  GotoXY(item.column, item.row);
}

// Visits all the slots, since a free one can lie between used ones; ShowFormItem passes over those
// without a field.
void PaintFormValues() {
  for (int i = 1; i <= kFormItemSlots; ++i) ShowFormItem(i);
}
