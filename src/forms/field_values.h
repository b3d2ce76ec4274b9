#pragma once
// Field values by the field's type: editing on the form, the stored form of
// a typed text, and painting the values of the current record.

#include <cstdint>

#include "text/short_string.h"

// The stored text of a typed value for field fieldNumber of the open table:
// always exactly as long as the field.
ShortString NormalizeFieldValue(int fieldNumber, const ShortString& text);

// What was typed into a field.
struct FieldEdit {
  ShortString text;      // not normalised yet; a date as YYYYMMDD
  bool escaped = false;  // left with Esc: nothing typed counts
  bool noDate = false;   // the date's boxes hold no date that exists
};

// Edits the value of form item itemNumber from text (a date in three boxes:
// day, month, year; a separator . - / or a blank moves to the next box);
// restoreText is the field's value, which F1 and Esc show again. firstKey
// and secondKey as for InputLine (line_replay).
FieldEdit EditFieldValue(int itemNumber, const ShortString& text, const ShortString& restoreText,
                         std::uint8_t firstKey, std::uint8_t secondKey);

enum class FieldEntry {
  kStored,   // the typed value is in FieldValues
  kKept,     // left with Esc: the field keeps its value
  kRefused,  // no date or no number: the field keeps its value, the message line says so
};

// The one way a typed value reaches FieldValues: edits item itemNumber from
// start (blanks when typing replaces the value) and stores the stored form
// of what was typed. The item is shown again in the colours of the edit.
FieldEntry EnterFieldValue(int itemNumber, const ShortString& start, std::uint8_t firstKey, std::uint8_t secondKey);

void ShowFormItem(int itemNumber);

// Paints every item's value. The order register adds the blind summary
// (PaintOrderValues).
void PaintFormValues();
