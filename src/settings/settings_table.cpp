#include "settings/settings_table.h"

#include "config/settings_record.h"
#include "formats/convert.h"
#include "forms/field_values.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
#include "table/record_access.h"
#include "table/table.h"
#include "terminal/console.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "ui/line_editor.h"
#include "ui/window.h"

namespace {

const ShortString kOption = "option"_cp;

ShortString Blanks(int field) { return ShortString::Repeat(static_cast<std::size_t>(TableFieldLength(field)), ' '); }

void OpenAndReadFirstRecord() {
  OpenTable(kOption);
  ReadRecordAt(kOption, 1);
}

void NormalColours() { SetColors(Settings.PNZALU, Settings.FNZALU); }

void PaintAll() {
  NormalColours();
  PaintFormValues();
}

// Items count from 1 and 0 means that the item has no field, which RunForm takes as the end of the
// form.
int FieldOfItem(int item) { return FormItems[static_cast<std::size_t>(item)].field; }

// The settings are the record at position 1, the one read at the start; an
// empty table gets it: blanks, and 1 in the first form field.
void EnsureRecord() {
  if (CurrentTable.RecordCount != 0) return;
  CurrentTable.RecordCount = 1;
  for (int k = 1; k <= TableFieldCount(); ++k) FieldValueOf(k) = Blanks(k);
  int first = FieldOfItem(1);
  if (first != 0) FieldValueOf(first) = LongToText(1, TableFieldLength(first));
  WriteRecordAt(kOption, 1);
}

bool StartsTyping(std::uint8_t key) { return (key >= '0' && key <= '9') || cp852::StartsLikeALetter(key); }

void RunForm(int& item) {
  std::uint8_t key = 0;
  while (key != kKeyEsc) {
    SetColors(Settings.PVZALU, Settings.FVZALU);
    ShowFormItem(item);
    ShowCursor(false);
    key = ReadKeyCode();
    if (CtrlKeyDown()) {
      if (key == 0) ReadKeyCode();  // a Ctrl+cursor key: its scan code is no key of its own
      NormalColours();
      ShowFormItem(item);
      auto letter = static_cast<std::uint8_t>(key + 64);
      if (letter >= 'a' && letter <= 'z') letter = static_cast<std::uint8_t>(letter - 32);
      if (int target = HotKeyItem(letter); target != 0) item = target;
      key = 0xFF;
    } else if (key == 0) {
      std::uint8_t scan = ReadKeyCode();
      if (scan == kScanF4) {
        SetDefaultSettings();
        PaintAll();
      } else if (scan == kScanUp || scan == kScanDown) {
        NormalColours();
        ShowFormItem(item);
        item = scan == kScanUp ? std::max(item - 1, 1) : item + 1;
      } else {
        EnterFieldValue(item, FieldValueOf(FieldOfItem(item)), line_replay::kExtendedKey, scan);
        NormalColours();
        ShowFormItem(item);
      }
    } else if (key == kKeyEnter || key == ' ' || StartsTyping(key)) {
      // The blank opens the value for editing, with nothing typed yet; after
      // a value refused the cursor stays for it to be typed again.
      FieldEntry entry = FieldEntry::kStored;
      if (key == ' ') entry = EnterFieldValue(item, FieldValueOf(FieldOfItem(item)), line_replay::kNothing, key);
      else if (key != kKeyEnter) entry = EnterFieldValue(item, Blanks(FieldOfItem(item)), line_replay::kPlainKey, key);
      PaintAll();
      if (entry != FieldEntry::kRefused) ++item;
    }
    if (item > kFormItemSlots || FieldOfItem(item) == 0) item = std::max(item - 1, 1);
  }
}

}  // namespace

void LoadSettings() {
  OpenAndReadFirstRecord();
  ApplySettings();
}

void EditSettings() {
  OpenAndReadFirstRecord();
  SetColors(colour::kBlue, colour::kYellow);
  DrawFrame(1, 1, 80, 24, " Nastavenie "_cp, " F4-Default ESC-Exit CRTL[znak]-Polozka "_cp, Settings.POZALU);
  if (!LoadFormTemplate(kOption)) return;
  EnsureRecord();
  PaintAll();
  int item = 1;
  RunForm(item);
  // Written back where it was read, whatever else the table holds.
  if (!WriteRecordAt(kOption, 1)) return;  // the message was shown; the settings stay as they were
  ApplySettings();
}

namespace {

// A default text made exactly as wide as its field, so that no byte of an
// earlier value stays behind it; a number too wide loses its leading blanks
// first, not its digits.
ShortString FittedToField(ShortString text, int field) {
  auto width = static_cast<std::size_t>(TableFieldLength(field));
  while (text.size() > width && text[0] == ' ') text = text.substr(1);
  // With width 3, "  125" has become "125" above, "7" is padded to "7  " and "1234" is cut to
  // "123".
  return (text + ShortString::Repeat(width, ' ')).substr(0, width);
}

}  // namespace

// Keys without a default text, or without a field in the table, leave the record as it is.
void SetDefaultSettings() {
  for (const SettingKey& key : SettingKeys()) {
    if (!key.defaultText) continue;
    int field = FieldNumberByName(ShortString::FromBytes(key.name));
    if (field != 0) FieldValueOf(field) = FittedToField(*key.defaultText, field);
  }
}

void ApplySettings() {
  // A missing field gives nullopt, so the default text is used and the name is reported even when
  // that default is accepted.
  auto fellBack = ApplySettingTexts([](std::string_view name) -> std::optional<ShortString> {
    int field = FieldNumberByName(ShortString::FromBytes(name));
    if (field == 0) return std::nullopt;
    return FieldValueOf(field);
  });
  if (fellBack.empty()) return;
  ShortString names;
  for (std::string_view name : fellBack) names += (names.empty() ? ""_cp : ", "_cp) + ShortString::FromBytes(name);
  ShowMessage((" Nastavenie - náhradné hodnoty: "_cp + names).substr(0, 78), message_mode::kStand);
}
