#pragma once
// What the code-list and place-list windows share: the map from list line to
// record, the cursor and its scrolling over the list rows, and the entry under
// the cursor with when it is read, marked and written.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/fixed_record_file.h"
#include "formats/length_prefixed_text.h"
#include "formats/little_endian.h"
#include "lists/list_text.h"
#include "text/cp852.h"
#include "ui/window.h"

// At most this many entries in a list: the row map's slots and the code range.
inline constexpr int kMaxListEntries = 999;
// The rows the list scrolls within.
inline constexpr int kListRows = 19;

// List line -> entry index (0: no entry there), slots 1..999.
struct RowMap {
  std::array<std::int16_t, kMaxListEntries + 1> slot{};
  std::int16_t& operator[](int line) { return slot[static_cast<std::size_t>(line)]; }
  std::int16_t operator[](int line) const { return slot[static_cast<std::size_t>(line)]; }
};

// One key of a list window: a plain key, or an extended key's scan code.
struct ListKey {
  std::uint8_t key = 0;  // 0 for an extended key, so it matches no plain key
  bool extended = false;
  std::uint8_t scan = 0;
};
// A Down when an automatic move is due, otherwise the next key from the keyboard.
ListKey TakeListKey(bool autoMoveDue);

// Format names the entry type and how it is stored: Entry, Bytes,
// Decode(Bytes), Encode(Entry) and Blank(code) for a new line's entry.
template <typename Format>
class ListWindow {
 protected:
  using Entry = typename Format::Entry;
  using Bytes = typename Format::Bytes;

  explicit ListWindow(FixedRecordFile& file) : file_(file) {}

  Entry ReadEntry(int index) {
    Bytes b;
    file_.Read(index, b.data());
    return Format::Decode(b);
  }
  Entry NewEntry() const { return Format::Blank(static_cast<std::int16_t>(file_.Count() + 1)); }
  int Line() const { return row_ + offset_; }

  // Maps the live entries to lines 1, 2, ... and paints those on the rows but
  // the last; returns how many lines there are.
  template <typename Paint>
  int LoadLines(Paint paint) {
    int lines = 0;
    for (int i = 1; i <= file_.Count() && lines < kMaxListEntries; ++i) {
      Entry entry = ReadEntry(i);
      if (entry.Deleted) continue;
      rows_[++lines] = static_cast<std::int16_t>(i);
      if (lines <= kListRows - 1) paint(lines, entry);
    }
    return lines;
  }

  // One line up, scrolling at the top row; false at the list's first line.
  bool StepUp() {
    if (row_ > 1) {
      --row_;
      return true;
    }
    if (offset_ == 0) return false;
    GotoXY(1, 1);
    InsertRow();
    --offset_;
    return true;
  }

  // One line down, scrolling at the bottom row; a line past the entries gets
  // a new one. False when the list is full and has no line for it.
  bool StepDown() {
    int next = Line() + 1;
    if (next > kMaxListEntries || (rows_[next] == 0 && file_.Count() >= kMaxListEntries)) return false;
    if (++row_ > kListRows) {
      GotoXY(1, 1);
      DeleteRow();
      row_ = kListRows;
      ++offset_;
    }
    if (rows_[Line()] == 0) {
      rows_[Line()] = static_cast<std::int16_t>(file_.Count() + 1);
      current_ = NewEntry();
      currentLine_ = Line();
    }
    return true;
  }

  // Makes current_ the entry of the cursor's line.
  void TakeCurrentLine() {
    int index = rows_[Line()];
    int count = file_.Count();
    bool inFile = index >= 1 && index <= count;
    // A file of 32767 records or more has no index for a new entry; past 999 it is never written.
    if (!inFile) rows_[Line()] = static_cast<std::int16_t>(std::min(count + 1, kMaxListEntries + 1));
    // The entry is read when the cursor comes to its line; an edit in progress
    // on this line is kept until it is written.
    if (Line() != currentLine_) {
      current_ = inFile ? ReadEntry(index) : NewEntry();
      currentLine_ = Line();
    }
  }

  // The file's entry on the cursor's line when it is current_. A new line's
  // index lies past the file, or is the stand-in of a full list, which may be
  // the index of an entry with another code.
  std::optional<Entry> StoredCurrent() {
    int index = rows_[Line()];
    if (index < 1 || index > file_.Count()) return std::nullopt;
    Entry stored = ReadEntry(index);
    if (stored.Code != current_.Code) return std::nullopt;
    return stored;
  }

  void ToggleDeleteMark() {
    current_.Deleted = current_.Deleted ? 0 : 1;
    ShowMessage(current_.Deleted ? " Označený na vymazanie. "_cp : " Vymazanie zrušené. "_cp, 70);
    // Only an entry already in the file is marked there; a new line has nothing to mark yet.
    if (StoredCurrent()) file_.Write(rows_[Line()], Format::Encode(current_).data());
  }

  // A full list (999 entries, all of them marked) takes no further entry.
  void WriteCurrent() {
    if (rows_[Line()] <= kMaxListEntries) file_.Write(rows_[Line()], Format::Encode(current_).data());
  }

  FixedRecordFile& file_;
  RowMap rows_;
  Entry current_;
  int currentLine_ = 0;  // the list line current_ belongs to
  int row_ = 1;
  int offset_ = 0;
};

// The live entry with the code, looked up without a window.
template <typename Format>
std::optional<typename Format::Entry> FindLiveEntry(FixedRecordFile& file, std::int16_t code) {
  for (int i = 1; i <= file.Count(); ++i) {
    typename Format::Bytes b;
    file.Read(i, b.data());
    typename Format::Entry entry = Format::Decode(b);
    if (!entry.Deleted && entry.Code == code) return entry;
  }
  return std::nullopt;
}
