#include "orders/order_register.h"

#include <algorithm>
#include <cstdint>

#include "config/settings_record.h"
#include "formats/convert.h"
#include "forms/field_values.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
#include "lists/blind_items.h"
#include "orders/filter.h"
#include "orders/order_field_rules.h"
#include "process/shell_command.h"
#include "table/record_access.h"
#include "table/record_order.h"
#include "table/table.h"
#include "terminal/console.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "ui/line_editor.h"
#include "ui/window.h"

namespace {

constexpr std::uint8_t kInertKey = 255;  // a key that nothing in the pass reacts to
constexpr std::uint8_t kLineFeed = 10;
constexpr int kPastLastItem = kFormItemSlots + 1;
constexpr int kMaxPosition = 65535;

enum class SkipDirection { Down, Up };

// The state of one run of the register.
struct RegisterState {
  ShortString table;             // the orders table, its form and its record order
  int position = 0;              // of the shown order in the record order
  int item = 1;                  // the selected form item; above 80: past the last one
  std::uint8_t key = kInertKey;  // the last key of a pass; 0: an extended key follows
  bool noKeyPass = true;         // the next pass reads no key
  bool edited = false;           // a field was edited or confirmed in this pass
  bool costsPending = false;     // the costs are recomputed at the end of the pass
  bool conditionEntry = false;   // the form holds filter conditions, not an order
  SkipDirection skip = SkipDirection::Down;
  double totalArea = 0, blindCount = 0;  // the blinds of the shown order
  bool leftAtOnce = false;               // a new order was refused: left without writing again
};

void NormalColours() { SetColors(Settings.PNZALU, Settings.FNZALU); }
void SelectedColours() { SetColors(Settings.PVZALU, Settings.FVZALU); }

int FieldOfItem(int item) {
  return item >= 1 && item <= kFormItemSlots ? FormItems[static_cast<std::size_t>(item)].field : 0;
}

ShortString ItemName(int item) {
  int field = FieldOfItem(item);
  return field == 0 ? ShortString() : TableFieldName(field);
}

ShortString FittedToField(const ShortString& text, int field) {
  auto length = static_cast<std::size_t>(TableFieldLength(field));
  return (text + ShortString::Repeat(length, ' ')).substr(0, length);
}

ShortString Blanks(int field) { return ShortString::Repeat(static_cast<std::size_t>(TableFieldLength(field)), ' '); }

bool FilterInForce() { return FileExists("filter.ind"_cp, 0); }

void DrawRegisterFrame() {
  SetColors(Settings.POZALU, Settings.FOZALU);
  DrawFrame(1, 1, 80, 24, " Zakázka zadávanie "_cp,
            "PgDn,PgUp F4-Nový F7-Filter Shift+F8-zrus ENTER-Číselník CRTL[znak]-Položka"_cp, Settings.POZALU);
}

void PaintOrder(RegisterState& s) {
  NormalColours();
  PaintOrderValues(s.totalArea, s.blindCount);
}

// After a code list or the place picker has covered the screen.
void RebuildScreen(RegisterState& s) {
  DrawRegisterFrame();
  LoadFormTemplate(s.table);
  PaintOrder(s);
  if (s.conditionEntry) ShowConditionSymbols();
}

void ReadOrderAt(const RegisterState& s, int position) {
  if (position >= 1 && position <= kMaxPosition) ReadRecordAt(s.table, static_cast<std::uint16_t>(position));
}

// The order as it stands, and with it its blinds, reach the disk whenever
// it is left. False when the order could not be written (the message has
// said so).
bool SaveOrder(const RegisterState& s) {
  if (s.conditionEntry) return true;
  if (!WriteRecordAt(s.table, static_cast<std::uint16_t>(s.position))) return false;
  MakeWritesDurable();
  return true;
}

// The field of the deletion mark on the form (0 when the form lacks it).
int DeletionMarkField() { return FieldNumberOnForm(kDeletionMarkField); }

bool ShownOrderIsMarked(int markField) { return markField != 0 && MarkedForDeletion(FieldValueOf(markField)); }

// Every field blank, and the number of the record it will be in item 1's
// field (1 for an empty table).
void CreateFirstOrder(RegisterState& s) {
  s.position = 1;
  for (int k = 1; k <= TableFieldCount(); ++k) FieldValueOf(k) = Blanks(k);
  if (int first = FieldOfItem(1); first != 0)
    FieldValueOf(first) = FittedToField(LongToText(CurrentTable.LastRecordNumber + 1, TableFieldLength(first)), first);
  WriteRecordAt(s.table, 1);
}

// ---------------------------------------------------------------- paging

// The record cache is loaded from the record a read asks for onwards, so
// that reading backwards would load it again for every record. Before such
// a read the window is loaded to end at the record before the one read last
// (the record order mostly follows the record numbers): the records before
// it then come from the same load. When the guess is wrong, the read loads
// its own window as always.
void LoadWindowEndingBeforeLastRead(const RegisterState& s) {
  const std::uint32_t r = CurrentTable.CurrentRecordNumber, length = CurrentTable.RecordLength;
  const RecordCache& cache = CurrentTable.Cache;
  const std::uint32_t fitting = length == 0 ? 0 : cache.CacheSize / length;  // records with the byte after
  if (r < 2 || fitting < 2) return;
  auto fieldsOf = [](std::uint32_t record) { return static_cast<std::uint32_t>(TableLayout().FieldsOffset(record)); };
  const std::uint32_t start = fieldsOf(r - 1);
  if (start >= cache.CacheStart && start + length <= cache.CacheEnd) return;  // held already
  LoadCacheWindow(s.table + ".dbf"_cp, fieldsOf(r - 1 > fitting ? r - fitting : 1));
}

void NextOrder(RegisterState& s) {
  SaveOrder(s);
  const int mark = DeletionMarkField();
  int p = s.position + 1;
  ReadOrderAt(s, p);
  while (ShownOrderIsMarked(mark) && p < CurrentTable.RecordCount) ReadOrderAt(s, ++p);
  // Past the end nothing was read: the last order is still the one shown.
  if (p > CurrentTable.RecordCount) {
    p = CurrentTable.RecordCount;
    ShowMessage("Posledna veta dalej len cez F4 !!!"_cp, 20);
  }
  s.position = p;
  PaintOrder(s);
}

void PreviousOrder(RegisterState& s) {
  SaveOrder(s);
  const int mark = DeletionMarkField();
  int p = s.position - 1;
  ReadOrderAt(s, p);
  while (ShownOrderIsMarked(mark) && p > 1) {
    LoadWindowEndingBeforeLastRead(s);
    ReadOrderAt(s, --p);
  }
  if (p < 1) {
    p = 1;
    ShowMessage("Toto bola prvá veta !!!"_cp, 20);
  }
  ReadOrderAt(s, p);
  s.position = p;
  PaintOrder(s);
}

// A new order at the end of the table; its order number is its record number.
// False when it was refused (the order shown not saved, a full table, a full
// disk): the message has said why.
bool NewOrder(RegisterState& s) {
  if (!SaveOrder(s) || !TableCanTakeAnotherRecord()) return false;
  const int number = CurrentTable.LastRecordNumber + 1;
  // The new order's position is its number, unless a record order longer
  // than the table already shows an order there: it never replaces one. Nor
  // does it leave positions without an order after the end of a shorter
  // order (a filtered one left without the filter's marker by a step that
  // found nothing): paging onto such a position and on would write the
  // order shown into a new record.
  int position = number;
  if (number > CurrentTable.RecordCount + 1 || RecordNumberAt(s.table, static_cast<std::uint16_t>(number)) != 0)
    position = CurrentTable.RecordCount + 1;
  if (position > kMaxPosition) return false;
  for (int k = 1; k <= TableFieldCount(); ++k) FieldValueOf(k) = Blanks(k);
  if (int field = FieldNumberByName("POR_CIS"_cp); field != 0)
    FieldValueOf(field) = FittedToField(LongToText(number, TableFieldLength(field)), field);
  if (!WriteRecordAt(s.table, static_cast<std::uint16_t>(position)) || CurrentTable.LastRecordNumber != number)
    return false;
  s.position = position;
  s.item = 1;
  PaintOrder(s);
  return true;
}

// The user goes on typing the new customer after the message: on the order
// shown before, those keys would overwrite it. So a refused new order leaves
// the register, where they do nothing, and the message stays on its line.
void LeaveAtOnce(RegisterState& s) { s.leftAtOnce = true; }

// ---------------------------------------------------------------- editing

// The filter keys. F7 turns the form into the condition form and, pressed
// again, runs the filter step; Shift+F7 cancels the filter and Shift+F8
// undoes its last step. Every change of the record order leaves the register
// on its last position. Conditions are never written to the table.
void FilterKey(RegisterState& s, std::uint8_t scan) {
  if (scan == kScanF7 && !s.conditionEntry) {
    StartConditionEntry(s.table, static_cast<std::uint16_t>(s.position), s.totalArea, s.blindCount);
    s.conditionEntry = true;
  } else if (scan == kScanF7) {
    s.position = ApplyFilterStep(s.table, s.totalArea, s.blindCount);
    s.conditionEntry = false;
  } else if (scan == ScanShiftF(7)) {
    SaveOrder(s);
    s.position = CancelFilter(s.table, s.totalArea, s.blindCount);
    s.conditionEntry = false;
  } else {
    SaveOrder(s);
    s.position = UndoFilterStep(s.table, s.totalArea, s.blindCount);
  }
}

// In condition entry every edit chooses the condition's operator.
void ConditionEdited(RegisterState& s) { ChooseCondition(s.item); }

bool IsEditKey(std::uint8_t key) {
  return key == kKeyEnter || key == ' ' || key == '+' || key == '-' || key == '.' || (key >= '0' && key <= '9') ||
         (key >= 'A' && key <= 253);
}

// Digits, signs, the dot and the letters (accented ones too) replace the
// value; the blank and the other characters above "z" edit the value as it is.
bool ReplacesValue(std::uint8_t key) {
  return key == '+' || key == '-' || key == '.' || (key >= '0' && key <= '9') || cp852::StartsLikeALetter(key);
}

// The blank opens the line editor on the value with nothing typed yet; any
// other key is the first keystroke.
FieldEntry EditStartedBy(int item, std::uint8_t key, const ShortString& start) {
  if (key == kKeySpace) return EnterFieldValue(item, start, line_replay::kNothing, kKeySpace);
  return EnterFieldValue(item, start, line_replay::kPlainKey, key);
}

// Only a value stored (or confirmed with Enter) has consequences: an edit
// left with Esc or refused opens no code list and chooses no condition, and
// after a refused one the cursor stays for the value to be typed again.
void EditCurrentField(RegisterState& s) {
  s.edited = true;
  int field = FieldOfItem(s.item);
  if (field == 0) return;  // past the last item there is nothing to edit
  std::int32_t typedCode = 0;
  if (s.key != kKeyEnter) {
    FieldEntry entry = EditStartedBy(s.item, s.key, ReplacesValue(s.key) ? Blanks(field) : FieldValueOf(field));
    s.edited = entry != FieldEntry::kRefused;
    if (entry != FieldEntry::kStored) return;
    typedCode = TextToLong(FieldValueOf(field));
  }
  FieldCodeListResult picked = RunFieldCodeList(TableFieldName(field), typedCode);
  if (picked == FieldCodeListResult::PlacePicked) ++s.item;
  if (picked != FieldCodeListResult::None) RebuildScreen(s);
  // Conditions are no order: computing costs would overwrite the cost conditions.
  if (picked == FieldCodeListResult::PersonPicked && !s.conditionEntry) s.costsPending = true;
  if (s.conditionEntry) ConditionEdited(s);
}

// The line editor starts with the extended key already pressed; no code list opens.
void EditWithExtendedKey(RegisterState& s, std::uint8_t scan) {
  FieldEntry entry = FieldEntry::kStored;
  if (int field = FieldOfItem(s.item); field != 0)
    entry = EnterFieldValue(s.item, FieldValueOf(field), line_replay::kExtendedKey, scan);
  if (s.conditionEntry && entry == FieldEntry::kStored) ConditionEdited(s);
  NormalColours();
  ShowFormItem(s.item);
  s.edited = entry != FieldEntry::kRefused;
}

void MoveCursor(RegisterState& s, int step) {
  NormalColours();
  ShowFormItem(s.item);
  s.item = std::clamp(s.item + step, 1, kPastLastItem);
  s.skip = step < 0 ? SkipDirection::Up : SkipDirection::Down;
}

// F8 marks the order shown for deletion, or takes the mark off, when the
// question is answered "A"; the order is written at once. Records are never
// removed: an order's number is its record number.
void ToggleDeletionMark(RegisterState& s) {
  const int mark = DeletionMarkField();
  if (mark == 0) return;
  const bool marked = ShownOrderIsMarked(mark);
  if (!AnsweredYes(marked ? "Zrušiť označenie zmazania ? A/.."_cp : "Označiť zákazku na zmazanie ? A/.."_cp))
    return;
  FieldValueOf(mark) = marked ? Blanks(mark) : FittedToField(kDeletionMark, mark);
  SaveOrder(s);
  PaintOrder(s);
}

void HandleExtendedKey(RegisterState& s, std::uint8_t scan) {
  switch (scan) {
    case kScanUp: MoveCursor(s, -1); break;
    case kScanDown: MoveCursor(s, 1); break;
    case kScanPgDn:
      if (!s.conditionEntry) NextOrder(s);
      break;
    case kScanPgUp:
      if (!s.conditionEntry) PreviousOrder(s);
      break;
    case kScanF4:
      if (!s.conditionEntry && !FilterInForce() && !NewOrder(s)) LeaveAtOnce(s);
      break;
    case kScanF7:
    case ScanShiftF(7):
    case ScanShiftF(8): FilterKey(s, scan); break;
    case kScanF8:
      if (s.conditionEntry) EditWithExtendedKey(s, scan);
      else ToggleDeletionMark(s);
      break;
    case kScanF9:
      if (int field = FieldOfItem(s.item); field != 0) FieldValueOf(field) = Blanks(field);
      break;
    default: EditWithExtendedKey(s, scan); break;
  }
  s.key = s.leftAtOnce ? kKeyEsc : kInertKey;
}

// Ctrl with a label's capital letter selects that item; any other key with
// Ctrl (an extended one included) selects nothing.
void JumpToHotKey(RegisterState& s) {
  NormalColours();
  ShowFormItem(s.item);
  auto letter = static_cast<std::uint8_t>(s.key + 64);
  if (letter >= 'a' && letter <= 'z') letter = static_cast<std::uint8_t>(letter - 32);
  if (int target = HotKeyItem(letter); target != 0) s.item = target;
  s.key = kInertKey;
}

// The cursor passes over the fields the system fills, in the skip
// direction; above the first item it turns back down.
void MoveOverSkippedFields(RegisterState& s) {
  for (int before = 0; before != s.item;) {
    before = s.item;
    NormalColours();
    ShowFormItem(s.item);
    if (!IsSkippedOrderField(ItemName(s.item))) continue;
    s.item += s.skip == SkipDirection::Up ? -1 : 1;
    if (s.item < 1) {
      s.item = 1;
      s.skip = SkipDirection::Down;
      s.noKeyPass = true;
    } else {
      s.noKeyPass = false;
    }
  }
}

// The blinds of the order; afterwards the cursor goes back up to the last
// field that is not skipped.
void OpenBlindItems(RegisterState& s) {
  NormalColours();
  while (FieldOfItem(s.item) == 0 && s.item > 1) --s.item;
  ShowFormItem(s.item);
  if (int field = FieldNumberByName("ZALUZIA"_cp); field != 0) {
    std::int32_t head = BlindItemsEditor(FieldValueOf(field), false, s.totalArea, s.blindCount);
    FieldValueOf(field) = FittedToField(LongToText(head, TableFieldLength(field)), field);
    // The editor's totals count the area typed on the entry line, which is
    // no blind of the order; the costs take the blinds the summary counts.
    ShowBlindSummary(FieldValueOf(field), s.totalArea, s.blindCount);
  }
  s.costsPending = true;
  SelectedColours();
  ShowFormItem(s.item);
  s.noKeyPass = true;
  s.skip = SkipDirection::Up;
  s.key = kLineFeed;
}

void RunPass(RegisterState& s) {
  const bool readsKey = !s.noKeyPass;
  s.noKeyPass = false;
  SelectedColours();
  ShowFormItem(s.item);
  ShowCursor(false);
  if (readsKey) s.key = ReadKeyCode();
  if (CtrlKeyDown()) JumpToHotKey(s);
  if (readsKey && s.key == 0) HandleExtendedKey(s, ReadKeyCode());
  if (readsKey && IsEditKey(s.key)) EditCurrentField(s);
  if (s.edited && !s.conditionEntry) {
    UpdateDependentFields(ItemName(s.item));
    PaintOrder(s);
    s.item = std::min(s.item + 1, kPastLastItem);
  }
  if (!s.conditionEntry) MoveOverSkippedFields(s);
  // A pass that read no key never opens the blinds: after the blinds editor
  // the cursor may still stand on the form's last field, and would open them
  // again and again.
  if (!s.conditionEntry && readsKey && s.key != kKeyEsc && (s.key == kKeyTab || FieldOfItem(s.item + 1) == 0))
    OpenBlindItems(s);
  if (s.costsPending) {
    NormalColours();
    ComputeOrderCosts(s.totalArea, s.blindCount);
    PaintOrder(s);
    s.costsPending = false;
  }
  s.edited = false;
  FlushKeyboard();  // keys typed ahead during the pass are dropped
}

}  // namespace

void PaintOrderValues(double& totalArea, double& blindCount) {
  PaintFormValues();
  ShowBlindSummary(FieldValueOf(FieldNumberByName("ZALUZIA"_cp)), totalArea, blindCount);
}

void OrderRegister() {
  RegisterState s;
  s.table = Settings.ZALU_FOR;
  DrawRegisterFrame();
  OpenTable(s.table);
  ReadRecordAt(s.table, 1);
  if (!LoadFormTemplate(s.table)) return;
  s.position = CurrentTable.RecordCount;
  if (CurrentTable.RecordCount == 0) {
    CreateFirstOrder(s);
    if (CurrentTable.RecordCount == 0) return;  // the table took no record
  }
  ReadOrderAt(s, s.position);
  PaintOrder(s);
  if (FilterInForce())
    ShowMessage("Filter zapnuty !!!  Pocet="_cp + LongToText(CurrentTable.RecordCount, 3), message_mode::kStand);
  do RunPass(s);
  while (s.key != kKeyEsc);
  if (!s.leftAtOnce) SaveOrder(s);
}
