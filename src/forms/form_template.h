#pragma once
// Screen forms: a template paints its static text into the current window
// and places the fields of the open table; the field-order file then
// changes the order in which the items are visited.

#include <array>
#include <cstdint>
#include <vector>

#include "text/short_string.h"

struct FormItem {
  std::uint8_t column = 0;  // window column of the placeholder
  std::uint8_t row = 0;     // window row, 1..22
  std::uint8_t field = 0;   // field number in the open table; 0: none
  std::uint8_t hotKey = ' ';
};

inline constexpr int kFormItemSlots = 80;
inline constexpr int kFormRows = 22;

// Slots 1..80; slot 0 is never used.
extern std::array<FormItem, kFormItemSlots + 1> FormItems;

// Paints name.frm and rebuilds the items; false only when it cannot be opened.
bool LoadFormTemplate(const ShortString& name);
// The field names of name.frm's placeholders, as LoadFormTemplate reads
// them (at most 80), without painting; a form places each on the first
// field of the open table whose name begins with it. None when the file
// cannot be opened.
std::vector<ShortString> FormFieldNames(const ShortString& name);
// The rows the last LoadFormTemplate painted (0..22), empty ones included.
int LoadedFormRows();
int FieldNumberOnForm(const ShortString& name);
int FormItemIndexOf(const ShortString& name);
int FieldNumberByName(const ShortString& name);
int HotKeyItem(std::uint8_t letter);

void ResetFormState();
