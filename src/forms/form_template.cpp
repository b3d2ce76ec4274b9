#include "forms/form_template.h"

#include <string>
#include <utility>
#include <vector>

#include "config/settings_record.h"
#include "formats/dos_text_lines.h"
#include "forms/table_fields.h"
#include "text/cp852.h"
#include "ui/window.h"

std::array<FormItem, kFormItemSlots + 1> FormItems;

namespace {

int loadedRows = 0;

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
  if (inside) WriteScreenCell(column, row, TextAttribute(), ch);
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

// Only the first 79 lines can move an item (item 80 is the last); the rest
// of the file is not read.
void ApplyFieldOrder() {
  TextLineReader order;
  order.Open(Settings.PORADIE);
  ShortString line;
  for (std::size_t n = 1; n < kFormItemSlots && order.Next(line); ++n) {
    std::size_t p = n + 1;
    int s = FormItemIndexOf(line);
    if (s != 0 && FormItems[p].field != 0) std::swap(FormItems[p], FormItems[static_cast<std::size_t>(s)]);
  }
}

// Hands each row of an open template to f with its number (lines starting
// with "@" are no rows; lines after the 22nd row are not read); the count of rows.
template <typename F>
int ForEachFormRow(TextLineReader& lines, F f) {
  int row = 1;
  ShortString line;
  while (row <= kFormRows && lines.Next(line)) {
    if (!line.empty() && line[0] == '@') continue;
    f(line, row++);
  }
  return row - 1;
}

void PaintTemplate(TextLineReader& lines) {
  GotoXY(1, 1);
  int item = 0;
  loadedRows = ForEachFormRow(lines, [&](const ShortString& line, int row) { ScanRow(line, row, item); });
}

}  // namespace

bool LoadFormTemplate(const ShortString& name) {
  ResetFormState();
  {
    TextLineReader lines;
    if (!lines.Open(name + ".frm"_cp)) {
      ShowMessage(" Neexistuje subor s formularom "_cp + name + ".frm"_cp, message_mode::kWaitKey);
      return false;
    }
    PaintTemplate(lines);
  }
  ApplyFieldOrder();
  return true;
}

std::vector<ShortString> FormFieldNames(const ShortString& name) {
  std::vector<ShortString> names;
  TextLineReader lines;
  if (!lines.Open(name + ".frm"_cp)) return names;
  ForEachFormRow(lines, [&](const ShortString& line, int) {
    const std::string_view text = line.view();
    for (std::size_t at = text.find("$(:"); at != std::string_view::npos; at = text.find("$(:", at)) {
      const std::size_t end = text.find(')', at + 3);
      if (end == std::string_view::npos) break;  // an open placeholder gets no field
      if (names.size() < kFormItemSlots) names.push_back(ShortString::FromBytes(text.substr(at + 3, end - at - 3)));
      at = end + 1;
    }
  });
  return names;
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

int LoadedFormRows() { return loadedRows; }

void ResetFormState() {
  FormItems.fill(FormItem{});
  loadedRows = 0;
}
