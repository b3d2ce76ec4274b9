#include "forms/form_template.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "forms/table_fields.h"
#include "platform/cp852.h"
#include "platform/dos_path.h"
#include "settings/settings_record.h"
#include "ui/window.h"

std::array<FormItem, kFormItemSlots + 1> FormItems;

namespace {

// The lines of a text file without their line ends; nothing when it cannot be opened.
bool ReadTextLines(const ShortString& dosName, std::vector<ShortString>& lines) {
  auto path = ResolveDosName(dosName);
  if (!path) return false;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(ShortString::FromBytes(line));
  }
  return true;
}

bool StartsWith(const ShortString& text, const ShortString& prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The first field whose name begins with the placeholder's name.
int FieldByPrefix(const ShortString& placeholder) {
  for (int k = 1; k <= TableFieldCount(); ++k)
    if (StartsWith(TableFieldName(k), placeholder)) return k;
  return 0;
}

// A cell of the current window; outside it nothing is painted, and the last
// cell of the last row does not scroll the window.
void PaintCell(int column, int row, std::uint8_t ch) {
  int x = WhereX(), y = WhereY();
  GotoXY(column, row);
  bool inside = WhereX() == column && WhereY() == row;
  GotoXY(x, y);
  if (inside) WriteScreenCell(column, row, TextAttribute, ch);
}

// Paints one row and places its placeholders; item counts the items so far.
void ScanRow(const ShortString& line, int row, int& item) {
  bool inside = false;
  ShortString collected;
  for (std::size_t n = 0; n < line.size(); ++n) {
    std::uint8_t ch = line[n];
    if (inside) {
      if (ch != ')') {
        collected += ch;
        continue;
      }
      if (item <= kFormItemSlots) FormItems[static_cast<std::size_t>(item)].field = static_cast<std::uint8_t>(FieldByPrefix(collected));
      collected = ShortString();
      inside = false;
      continue;
    }
    if (ch >= 'A' && ch <= 'Z' && item < kFormItemSlots) FormItems[static_cast<std::size_t>(item + 1)].hotKey = ch;
    if (n + 2 < line.size() && ch == '$' && line[n + 1] == '(' && line[n + 2] == ':') {
      // A form has room for 80 items; further placeholders are left out.
      if (++item <= kFormItemSlots) {
        FormItem& placed = FormItems[static_cast<std::size_t>(item)];
        placed.column = static_cast<std::uint8_t>(n + 1);
        placed.row = static_cast<std::uint8_t>(row);
      }
      inside = true;
      n += 2;
      continue;
    }
    PaintCell(static_cast<int>(n) + 1, row, ch);
  }
}

void ApplyFieldOrder() {
  std::vector<ShortString> lines;
  if (!ReadTextLines(Settings.PORADIE, lines)) return;
  for (std::size_t n = 1; n <= lines.size() && n < kFormItemSlots; ++n) {
    std::size_t p = n + 1;
    int s = FormItemIndexOf(lines[n - 1]);
    if (s != 0 && FormItems[p].field != 0) std::swap(FormItems[p], FormItems[static_cast<std::size_t>(s)]);
  }
}

}  // namespace

bool LoadFormTemplate(const ShortString& name) {
  ResetFormState();
  std::vector<ShortString> lines;
  if (!ReadTextLines(name + ".frm"_cp, lines)) {
    ShowMessage(" Neexistuje subor s formularom "_cp + name + ".frm"_cp, message_mode::kWaitKey);
    return false;
  }
  GotoXY(1, 1);
  int row = 1, item = 0;
  for (const ShortString& line : lines) {
    if (row > kFormRows) break;
    if (!line.empty() && line[0] == '@') continue;
    ScanRow(line, row++, item);
  }
  ApplyFieldOrder();
  return true;
}

namespace {

// The first item (1..80) with a field called name, or 0.
int ItemShowing(const ShortString& name) {
  for (int i = 1; i <= kFormItemSlots; ++i) {
    int field = FormItems[static_cast<std::size_t>(i)].field;
    if (field != 0 && TableFieldName(field) == name) return i;
  }
  return 0;
}

}  // namespace

int FormItemIndexOf(const ShortString& name) { return ItemShowing(name); }

int FieldNumberOnForm(const ShortString& name) {
  int item = ItemShowing(name);
  return item == 0 ? 0 : FormItems[static_cast<std::size_t>(item)].field;
}

int FieldNumberByName(const ShortString& name) {
  for (int k = 1; k <= TableFieldCount(); ++k)
    if (TableFieldName(k) == name) return k;
  return 0;
}

int HotKeyItem(std::uint8_t letter) {
  for (int i = 1; i <= kFormItemSlots; ++i) {
    const FormItem& it = FormItems[static_cast<std::size_t>(i)];
    if (it.field != 0 && it.hotKey == letter) return i;
  }
  return 0;
}

void ResetFormState() { FormItems.fill(FormItem{}); }
