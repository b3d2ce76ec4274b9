#include "orders/filter.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "files/dos_path.h"
#include "files/whole_file.h"
#include "formats/convert.h"
#include "formats/little_endian.h"
#include "forms/field_values.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
#include "orders/order_register.h"
#include "process/shell_command.h"
#include "table/record_access.h"
#include "table/record_order.h"
#include "table/table.h"
#include "terminal/console.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "ui/window.h"

std::array<std::uint8_t, dbf::kMaxFields + 1> ConditionOperators{};

namespace {

namespace op = condition_operator;

constexpr int kPickerRow = 24;
constexpr int kSavedColumns = 40;

const ShortString kTemp = "temp"_cp;
const ShortString kMarker = "filter"_cp;

void NormalColours() { SetColors(Settings.PNZALU, Settings.FNZALU); }
void SelectedColours() { SetColors(Settings.PVZALU, Settings.FVZALU); }

ShortString OrderFile(const ShortString& name) { return name + ".ind"_cp; }
ShortString UndoName(const ShortString& table) { return table + "1"_cp; }

ShortString CountText() { return LongToText(CurrentTable.RecordCount, 3); }

// Runs the command; false when the interpreter could not be started (its
// message has been shown).
bool Run(const ShortString& commandLine) {
  RunShellCommand(commandLine);
  return LastOsError == 0;
}

// The whole of a regular file; nothing when it cannot be read.
std::optional<std::string> FileBytes(const ShortString& name) {
  auto path = ResolveDosName(name);
  std::optional<std::vector<std::uint8_t>> bytes = path ? ReadWholeFile(*path) : std::nullopt;
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The interpreter's exit code is not seen, so a copy is checked by its result.
bool Holds(const ShortString& file, const std::string& bytes) {
  auto held = FileBytes(file);
  return held && *held == bytes;
}

bool SameFiles(const ShortString& a, const ShortString& b) {
  auto bytes = FileBytes(a);
  return bytes && Holds(b, *bytes);
}

// The order file that lists these record numbers.
std::string OrderFileBytes(const std::vector<std::uint16_t>& records) {
  std::string bytes(2 * (records.size() + 1), '\0');
  for (std::size_t i = 0; i < records.size(); ++i)
    EncodeUint16(records[i], reinterpret_cast<std::uint8_t*>(&bytes[2 * (i + 1)]));
  return bytes;
}

// The conditions as the step compares them: each value that has a test
// normalised like a field value (a blank date becomes 1 January 1995).
std::array<ShortString, dbf::kMaxFields + 1> KeptConditions() {
  std::array<ShortString, dbf::kMaxFields + 1> kept{};
  for (int f = 1; f <= dbf::kMaxFields; ++f) {
    kept[f] = FieldValues[f];
    std::uint8_t o = ConditionOperators[f];
    if (o != op::kNone && o != op::kDropped && f <= TableFieldCount()) kept[f] = NormalizeFieldValue(f, kept[f]);
  }
  return kept;
}

bool NumberConditionHolds(std::uint8_t o, double v, double c);

// A condition of the step: its field, whether it compares numbers, and
// the number it compares with (read once, not for every order).
struct Condition {
  int field;
  bool numbers;
  double number = 0;
};

// Every item that shows a field is examined, also those after an item that
// names no field. A field without a condition holds whatever its value (it
// is not read as a number).
std::vector<Condition> ConditionsOfTheForm() {
  std::vector<Condition> held;
  for (int i = 1; i <= kFormItemSlots; ++i) {
    int f = FormItems[i].field;
    if (f == 0 || ConditionOperators[f] == op::kNone) continue;
    held.push_back({f, f <= TableFieldCount() && TableFieldType(f) == 'N'});
  }
  return held;
}

bool ComparesNumbers(const Condition& c) {
  const std::uint8_t o = ConditionOperators[c.field];
  return c.numbers && o != op::kContains && o != op::kLacks;
}

bool MeetsConditions(const std::vector<Condition>& held,
                     const std::array<ShortString, dbf::kMaxFields + 1>& conditions) {
  for (const Condition& c : held) {
    const std::uint8_t o = ConditionOperators[c.field];
    const bool holds = ComparesNumbers(c) ? NumberConditionHolds(o, TextToReal(FieldValues[c.field]), c.number)
                                          : ConditionHolds(o, FieldValues[c.field], conditions[c.field], c.numbers);
    if (!holds) return false;
  }
  return true;
}

// The record numbers of the current order's positions that meet the
// conditions, written to temp.ind in blocks of the index buffer. Only the
// fields with a condition are read.
std::vector<std::uint16_t> CollectHits(const ShortString& table,
                                       const std::array<ShortString, dbf::kMaxFields + 1>& conditions) {
  std::vector<Condition> held = ConditionsOfTheForm();
  for (Condition& c : held)
    if (ComparesNumbers(c)) c.number = TextToReal(conditions[c.field]);
  std::vector<int> fields;
  for (const Condition& c : held) fields.push_back(c.field);
  const FieldPick pick(fields);
  std::vector<std::uint16_t> hits;
  ClearIndexBuffer();
  // Positions past the end of the order show no record.
  const std::uint16_t positions = CurrentTable.RecordCount;
  int slot = 0;
  std::uint16_t lastRead = 0;
  RecordReadRun reads;
  for (std::uint32_t j = 1; j <= positions; ++j) {
    if (!ReadPickedFieldsAt(table, static_cast<std::uint16_t>(j), pick)) continue;
    lastRead = static_cast<std::uint16_t>(j);
    if (!MeetsConditions(held, conditions)) continue;
    hits.push_back(CurrentTable.CurrentRecordNumber);
    CurrentTable.IndexBuffer[++slot] = CurrentTable.CurrentRecordNumber;
    if (slot == kIndexBufferSlots) {
      FlushIndexBuffer(kTemp);
      slot = 0;
    }
  }
  FlushIndexBuffer(kTemp);
  LeaveLastRecordRead(table, lastRead);
  return hits;
}

// Opens the table again on the last position of its record order, read and painted.
std::uint16_t ShowLastPosition(const ShortString& table, double& totalArea, double& blindCount) {
  OpenTable(table);
  const std::uint16_t position = CurrentTable.RecordCount;
  if (position > 0) ReadRecordAt(table, position);
  NormalColours();
  PaintOrderValues(totalArea, blindCount);
  return position;
}

// The leading word of a condition: its first characters from "!" to "z"
// and its letters, accented ones included, up to the first blank or sign
// above "z", so that a Slovak name is looked for as it is written.
ShortString ConditionWord(const ShortString& condition) {
  std::size_t n = 0;
  while (n < condition.size() &&
         ((condition[n] >= '!' && condition[n] <= 'z') || cp852::IsLetter(condition[n])))
    ++n;
  return condition.substr(0, n);
}

bool Contains(const ShortString& value, const ShortString& word) {
  if (word.empty() || word.size() > value.size()) return false;
  return value.view().find(word.view()) != std::string_view::npos;
}

// Numbers compare by value: a negative balance is below a positive one.
bool NumberConditionHolds(std::uint8_t o, double v, double c) {
  switch (o) {
    case op::kEquals: return v == c;
    case op::kLess: return v < c;
    case op::kGreater: return v > c;
    case op::kLessOrEqual: return v <= c;
    case op::kGreaterOrEqual: return v >= c;
    default: return true;
  }
}

// Beside the item, where its label ends. A field at the form's left edge
// has no room for it (the text would land wherever the cursor stands).
void ShowConditionSymbol(const FormItem& item) {
  if (item.column < 3) return;
  NormalColours();
  GotoXY(item.column - 2, item.row);
  WriteText(ConditionSymbol(ConditionOperators[item.field]));
}

FilterOutcome RunFilterStep(const ShortString& table) {
  const std::array<ShortString, dbf::kMaxFields + 1> conditions = KeptConditions();
  const ShortString current = OrderFile(table), undo = OrderFile(UndoName(table));
  const ShortString temp = OrderFile(kTemp), marker = OrderFile(kMarker);
  OpenTable(table);  // the order file exists from here on

  if (FileExists(temp, 0) && !Run("del "_cp + temp)) return FilterOutcome::NotRun;
  // The order before this step becomes the undo copy.
  if (!Run("copy "_cp + current + " "_cp + undo + " >nul"_cp) || !SameFiles(current, undo))
    return FilterOutcome::NotRun;

  std::vector<std::uint16_t> hits = CollectHits(table, conditions);
  if (hits.empty()) {
    if (FileExists(marker, 0)) Run("del "_cp + marker);
    return FilterOutcome::NothingFound;
  }
  const std::string built = OrderFileBytes(hits);
  if (!Holds(temp, built)) return FilterOutcome::NotRun;  // temp.ind could not be written whole
  if (!Run("copy "_cp + temp + " "_cp + current + " >nul"_cp) || !Holds(current, built)) return FilterOutcome::NotRun;
  Run("del "_cp + temp);
  SetRecordNumberAt(kMarker, 1, 1);
  return FilterOutcome::Found;
}

}  // namespace

ShortString ConditionSymbol(std::uint8_t o) {
  static const ShortString symbols[] = {"  "_cp, "= "_cp, "=*"_cp, "<>"_cp, "< "_cp,
                                        "> "_cp, "<="_cp, ">="_cp, "  "_cp};
  return o <= op::kCount ? symbols[o] : symbols[0];
}

ShortString ConditionName(std::uint8_t o) {
  static const ShortString names[] = {"            "_cp, "rovna sa    "_cp, "vyskytuje sa"_cp,
                                      "je rozne od "_cp, "je mensie   "_cp, "je vacsie   "_cp,
                                      "mensie rovne"_cp, "vacsie rovne"_cp, "zrus podmien"_cp};
  return o <= op::kCount ? names[o] : names[0];
}

bool ConditionHolds(std::uint8_t o, const ShortString& v, const ShortString& c, bool numbers) {
  if (numbers && o != op::kContains && o != op::kLacks) return NumberConditionHolds(o, TextToReal(v), TextToReal(c));
  switch (o) {
    case op::kEquals: return v == c;
    case op::kContains: return Contains(v, ConditionWord(c));
    case op::kLacks: return !Contains(v, ConditionWord(c));
    default: break;
  }
  const int order = cp852::CompareAlphabetically(v.view(), c.view());
  switch (o) {
    case op::kLess: return order < 0;
    case op::kGreater: return order > 0;
    case op::kLessOrEqual: return order <= 0;
    case op::kGreaterOrEqual: return order >= 0;
    default: return true;
  }
}

void ClearConditions() { ConditionOperators.fill(op::kNone); }

void StartConditionEntry(const ShortString& table, std::uint16_t position, double& totalArea, double& blindCount) {
  ClearConditions();
  // The order shown is left for the conditions: saved, and on the disk.
  if (position > 0 && WriteRecordAt(table, position)) MakeWritesDurable();
  for (int f = 1; f <= TableFieldCount(); ++f)
    FieldValueOf(f) = ShortString::Repeat(static_cast<std::size_t>(TableFieldLength(f)), ' ');
  if (int f = FieldNumberByName("POR_CIS"_cp); f != 0) {
    auto length = static_cast<std::size_t>(TableFieldLength(f));
    FieldValueOf(f) = ("FILTER"_cp + ShortString::Repeat(length, ' ')).substr(0, length);
  }
  NormalColours();
  PaintOrderValues(totalArea, blindCount);
}

void ShowConditionSymbols() {
  for (int i = 1; i <= kFormItemSlots; ++i)
    if (FormItems[i].field != 0 && ConditionOperators[FormItems[i].field] != op::kNone)
      ShowConditionSymbol(FormItems[i]);
}

void ChooseCondition(int itemNumber) {
  if (itemNumber < 1 || itemNumber > kFormItemSlots || FormItems[itemNumber].field == 0) return;
  const FormItem item = FormItems[itemNumber];
  const WindowRect remembered = CurrentWindow;
  SetActiveWindow(1, 1, 80, 25);
  std::array<std::uint8_t, kSavedColumns + 1> characters{}, attributes{};
  for (int x = 1; x <= kSavedColumns; ++x) characters[x] = ReadScreenCell(x, kPickerRow, attributes[x]);

  NormalColours();
  GotoXY(4, kPickerRow);
  WriteText("  "_cp);
  for (std::uint8_t o = 1; o <= op::kCount; ++o) WriteText(ConditionSymbol(o) + "  "_cp);

  auto showAt = [](std::uint8_t o) {
    GotoXY(4 * o + 2, kPickerRow);
    WriteText(ConditionSymbol(o));
  };
  std::uint8_t selected = 1;
  for (bool first = true;; first = false) {
    std::uint8_t key = first ? std::uint8_t{0xFF} : ReadKeyCode();
    NormalColours();
    showAt(selected);
    ShowMessage(ShortString(), message_mode::kClear);
    if (!first && key == 0) {
      std::uint8_t scan = ReadKeyCode();
      if (scan == kScanRight) selected = selected == op::kCount ? 1 : selected + 1;
      if (scan == kScanLeft) selected = selected == 1 ? op::kCount : selected - 1;
    }
    SelectedColours();
    showAt(selected);
    ShowMessage(ConditionName(selected), message_mode::kStand);
    // Once the end of the program is asked for every key is Esc, which
    // chooses nothing here: the choice ends with the operator shown.
    if (!first && (key == kKeyEnter || EndRequested() != 0)) break;
  }

  for (int x = 1; x <= kSavedColumns; ++x) WriteScreenCell(x, kPickerRow, attributes[x], characters[x]);
  ShowMessage(ShortString(), message_mode::kClear);
  SetActiveWindow(remembered.x1, remembered.y1, remembered.x2, remembered.y2);
  ConditionOperators[item.field] = selected;
  ShowConditionSymbol(item);
}

FilterOutcome ApplyFilter(const ShortString& table) {
  FilterOutcome outcome = RunFilterStep(table);
  OpenTable(table);  // RecordCount follows the table's own order again, not temp's or the marker's
  return outcome;
}

std::uint16_t ApplyFilterStep(const ShortString& table, double& totalArea, double& blindCount) {
  FilterOutcome outcome = ApplyFilter(table);
  SetColors(Settings.POZALU, Settings.FOZALU);
  ClearWindow();
  LoadFormTemplate(table);
  std::uint16_t position = ShowLastPosition(table, totalArea, blindCount);
  switch (outcome) {
    case FilterOutcome::Found: ShowMessage("Filter zapnuty ... Pocet="_cp + CountText(), message_mode::kStand); break;
    case FilterOutcome::NothingFound: ShowMessage("Filter nenasiel nic !!! "_cp, message_mode::kStand); break;
    case FilterOutcome::NotRun:
      ShowMessage("Filter sa nepodaril, poradie ostava ... Pocet="_cp + CountText(), message_mode::kStand);
      break;
  }
  return position;
}

std::uint16_t CancelFilter(const ShortString& table, double& totalArea, double& blindCount) {
  const ShortString current = OrderFile(table), marker = OrderFile(kMarker);
  Run("del "_cp + current);
  // A record order that could not be deleted is still in force, and so is the filter.
  const bool cancelled = !FileExists(current, 0);
  std::uint16_t position = ShowLastPosition(table, totalArea, blindCount);
  if (!cancelled) {
    ShowMessage("Filter sa nepodarilo zrusit ... Pocet="_cp + CountText(), message_mode::kStand);
    return position;
  }
  ShowMessage("Filter zruseny ..."_cp, message_mode::kStand);
  if (FileExists(marker, 0)) Run("del "_cp + marker);
  return position;
}

std::uint16_t UndoFilterStep(const ShortString& table, double& totalArea, double& blindCount) {
  const ShortString current = OrderFile(table), undo = OrderFile(UndoName(table));
  // The undo copy is deleted only once it is the record order.
  bool restored =
      FileExists(undo, 1) && Run("copy "_cp + undo + " "_cp + current + " >nul"_cp) && SameFiles(undo, current);
  if (restored) Run("del "_cp + undo + " >nul"_cp);
  else ShowMessage("Nemozno vratit spat !"_cp, 65);
  std::uint16_t position = ShowLastPosition(table, totalArea, blindCount);
  ShowMessage("Filter vrateny spat ... Pocet="_cp + CountText(), message_mode::kStand);
  return position;
}

void ResetFilterState() { ClearConditions(); }
