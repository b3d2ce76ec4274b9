#pragma once
// Field values by the field's type: editing on the form, the stored form of
// a typed text, and painting the values of the current record.

#include <cstdint>

#include "text/short_string.h"

// The stored text of a typed value for field fieldNumber of the open table:
// always exactly as long as the field.
ShortString NormalizeFieldValue(int fieldNumber, const ShortString& text);

// Edits the value of form item itemNumber (a date in three boxes: day,
// month, year). The result is not normalised yet; firstKey and secondKey
// as for InputLine (line_replay).
ShortString EditFieldValue(int itemNumber, const ShortString& text, const ShortString& restoreText,
                           std::uint8_t firstKey, std::uint8_t secondKey);

void ShowFormItem(int itemNumber);

// Paints every item's value. The order register adds the blind summary
// (PaintOrderValues).
void PaintFormValues();
