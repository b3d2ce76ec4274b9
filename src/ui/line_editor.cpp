#include "ui/line_editor.h"

#include <algorithm>

#include "terminal/console.h"
#include "terminal/key_codes.h"
#include "ui/window.h"

namespace {

// Keys that end the editing when the cursor stands past the field. Scan codes
// are tested by their value too, so Right, Del, PgDn and the like end it there;
// a typed key always counts as a letter.
bool EndsAtFieldEnd(std::uint8_t k) {
  return k == '+' || k == '-' || k == '.' || (k >= '0' && k <= '9') || (k >= 'A' && k <= 'z');
}

// The column just past the last character that is not a blank (0 for none).
int EndOfText(const ShortString& buffer, int width) {
  for (int n = width; n > 0; --n) {
    std::size_t at = static_cast<std::size_t>(n - 1);
    if (at < buffer.size() && buffer[at] != ' ') return n;
  }
  return 0;
}

void WriteAt(int column, int row, const ShortString& text) {
  GotoXY(column, row);
  WriteText(text);
}

ShortString FilledToWidth(const ShortString& text, std::uint8_t width) {
  ShortString out = text.substr(0, width);
  while (out.size() < width) out += ' ';
  return out;
}

bool IsDateSeparator(std::uint8_t k) { return k == '.' || k == '-' || k == '/' || k == ' '; }

// Every way out but Esc leaves in black on white with the cursor hidden.
LineEdit Ended(const ShortString& buffer, LineEnd end) {
  SetColors(colour::kBlack, colour::kWhite);
  ShowCursor(false);
  return {buffer, end};
}

}  // namespace

ShortString InputLine(int column, int row, std::uint8_t width, const ShortString& text, const ShortString& restoreText,
                      std::uint8_t firstKey, std::uint8_t secondKey) {
  return EditLine({column, row, width}, text, text, restoreText, firstKey, secondKey).text;
}

LineEdit EditLine(LineField field, const ShortString& start, const ShortString& value, const ShortString& restoreText,
                  std::uint8_t firstKey, std::uint8_t secondKey, SeparatorKeys separators) {
  const int column = field.column, row = field.row;
  const std::uint8_t width = field.width;
  int cursor = column;
  bool insert = true;
  ShowCursor(true);
  bool replay = firstKey != line_replay::kNothing;

  ShortString buffer = FilledToWidth(start, width);
  WriteAt(column, row, buffer);
  if (column < 1 || column > 80 || row < 1 || row > 24 || column + width > 80) return {buffer, LineEnd::kKey};
  GotoXY(column, row);

  for (bool firstKeyRead = true;; firstKeyRead = false) {
    const std::size_t i = static_cast<std::size_t>(cursor - column);
    std::uint8_t key;
    if (!replay) {
      key = ReadKeyCode();
    } else if (firstKey == line_replay::kExtendedKey) {
      key = 0;
    } else {
      replay = false;
      key = secondKey;
    }

    if (separators != SeparatorKeys::kText && IsDateSeparator(key)) {
      if (firstKeyRead && separators == SeparatorKeys::kEndDropFirst) continue;
      return Ended(buffer, LineEnd::kSeparator);
    }

    std::uint8_t endTest = key;  // what the test at the field's end sees
    bool extended = false;
    if (key == 0) {
      extended = true;
      std::uint8_t code = replay ? secondKey : ReadKeyCode();
      replay = false;
      endTest = code;
      switch (code) {
        case kScanF1: buffer = restoreText.substr(0, width); break;
        case kScanLeft: --cursor; break;
        case kScanRight: ++cursor; break;
        case kScanHome: cursor = column; break;
        case kScanEnd:
          cursor = column + EndOfText(buffer, width);
          endTest = 0;
          break;
        case kScanDel: buffer = buffer.substr(0, i) + buffer.substr(i + 1) + ShortString::Repeat(1, ' '); break;
        case kScanIns: insert = !insert; break;
        default: break;
      }
    } else if (key == kKeyBackspace) {
      if (i > 0) {
        buffer = buffer.substr(0, i - 1) + buffer.substr(i) + ShortString::Repeat(1, ' ');
        --cursor;
      }
    } else if (key == kKeyEsc) {
      const ShortString kept = FilledToWidth(value, width);
      WriteAt(column, row, kept);
      ShowCursor(false);
      return {kept, LineEnd::kEsc};
    } else if (key < kKeySpace && key != kKeyEnter) {
      continue;  // a control byte (Tab, Ctrl+letter) has no meaning here and never enters the text
    } else if (key != kKeyEnter) {
      if (i < width) {
        buffer = buffer.substr(0, i) + ShortString::Repeat(1, key) + buffer.substr(insert ? i : i + 1);
        ++cursor;
      }
      endTest = 'A';  // filling the last position ends the editing, whatever was typed
    }

    cursor = std::clamp(cursor, column, column + width);
    buffer = buffer.substr(0, width);
    WriteAt(column, row, buffer);
    GotoXY(cursor, row);

    if ((!extended && key == kKeyEnter) || (extended && (endTest == kScanUp || endTest == kScanDown)))
      return Ended(buffer, LineEnd::kKey);
    if (cursor == column + width && EndsAtFieldEnd(endTest)) return Ended(buffer, LineEnd::kFull);
  }
}
