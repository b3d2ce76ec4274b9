#pragma once
// Edits one fixed-width text in place on the screen.

#include <cstdint>

#include "text/short_string.h"

// What InputLine takes as read before it reads keys of its own (its
// firstKey): the key that made the caller start editing is replayed.
namespace line_replay {
inline constexpr std::uint8_t kNothing = 255;    // nothing was read
inline constexpr std::uint8_t kPlainKey = 13;    // secondKey is a plain key already read
inline constexpr std::uint8_t kExtendedKey = 0;  // secondKey is the scan code of an extended key already read
}  // namespace line_replay

// firstKey is one of line_replay (any other value counts as kPlainKey).
// Esc gives back the text first shown.
ShortString InputLine(int column, int row, std::uint8_t width, const ShortString& text, const ShortString& restoreText,
                      std::uint8_t firstKey, std::uint8_t secondKey);

// The place of an edited field: its first cell and its width.
struct LineField {
  int column = 1, row = 1;
  std::uint8_t width = 1;
};

// How an edit ended.
enum class LineEnd : std::uint8_t {
  kKey,        // Enter, Up or Down
  kFull,       // the cursor ran past the field's end
  kSeparator,  // a date's separator (SeparatorKeys)
  kEsc,        // Esc, and every key once the end of the program was asked for
};

struct LineEdit {
  ShortString text;  // the edited buffer; after Esc the value the field held
  LineEnd end = LineEnd::kKey;
};

// What the date separators ". - /" and the blank do in the edit.
enum class SeparatorKeys : std::uint8_t {
  kText,          // they are typed like any other character
  kEnd,           // each ends the edit and is not typed
  kEndDropFirst,  // the same; a separator as the first key belongs to the box before, which ran full, and is dropped
};

// An edit of a field that holds value, starting from start: blanks when
// typing replaces the value, or the value itself. Esc gives back the value,
// on the screen too, so that an edit abandoned changes nothing. The rest is
// InputLine's.
LineEdit EditLine(LineField field, const ShortString& start, const ShortString& value, const ShortString& restoreText,
                  std::uint8_t firstKey, std::uint8_t secondKey, SeparatorKeys separators = SeparatorKeys::kText);
