#include "lists/code_list_picker.h"

#include <algorithm>
#include <optional>

#include "config/settings_record.h"
#include "files/disk_message.h"
#include "lists/list_window.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "text/shared_texts.h"
#include "ui/line_editor.h"
#include "ui/window.h"

namespace {
ShortString menuSecondText, menuNameText;
}  // namespace

ShortString& CodeListSecondText() { return menuSecondText; }
ShortString& CodeListNameText() { return menuNameText; }

CodeListEntryBytes EncodeCodeListEntry(const CodeListEntry& entry) {
  CodeListEntryBytes b{};
  EncodeInt16(entry.Code, &b[0]);
  EncodeStoredText(entry.Name, kCodeListNameRoom, &b[2]);
  b[35] = entry.Deleted;
  return b;
}

CodeListEntry DecodeCodeListEntry(const CodeListEntryBytes& b) {
  // Any flag but 0 counts as a mark; it is written back as 1.
  return CodeListEntry{DecodeInt16(&b[0]), DecodeStoredText(&b[2], kCodeListNameRoom),
                       static_cast<std::uint8_t>(b[35] != 0)};
}

namespace {

constexpr int kNameColumn = 6;

struct CodeListFormat {
  using Entry = CodeListEntry;
  using Bytes = CodeListEntryBytes;
  static Entry Decode(const Bytes& b) { return DecodeCodeListEntry(b); }
  static Bytes Encode(const Entry& entry) { return EncodeCodeListEntry(entry); }
  static Entry Blank(std::int16_t code) { return Entry{code, ShortString::Repeat(kCodeListNameRoom, ' '), 0}; }
};

// Starts an edit in the window: Enter, a blank, or a letter ("A".."z" or accented).
bool StartsTyping(std::uint8_t key) { return key == kKeyEnter || key == ' ' || cp852::StartsLikeALetter(key); }

class CodeListWindow : ListWindow<CodeListFormat> {
 public:
  CodeListWindow(FixedRecordFile& file, bool pickMode) : ListWindow(file), pickMode_(pickMode) {}

  std::int16_t Run(const ShortString& title, std::int16_t startLine, ShortString& nameText);

 private:
  bool Editable() const { return !pickMode_ || rows_[Line()] > openedWith_; }

  void DrawWindow(const ShortString& title);
  void PaintLine(int row, const CodeListEntry& entry, bool withMark);
  void HandleExtended(std::uint8_t scan);
  void MoveDown();
  void ShowCurrentLine();
  bool EditName(const ShortString& start, std::uint8_t firstKey, std::uint8_t secondKey);

  bool pickMode_;
  int openedWith_ = 0;  // entries in the file when the window opened
  int autoMoves_ = 0;
};

void CodeListWindow::DrawWindow(const ShortString& title) {
  SetColors(Settings.POMEST, Settings.FOMEST);
  DrawFrame(4, 2, 48, 23, " "_cp + title + " ───── Priezvisko ─────"_cp, "ESC-Opusti ENTER-výber Pohyb šípkami"_cp,
            Settings.POMEST);
  // The list scrolls within its 19 rows; the frame's last inside row stays clear.
  WindowRect inside = CurrentWindow;
  SetActiveWindow(inside.x1, inside.y1, inside.x2, inside.y1 + kListRows - 1);
  SetColors(Settings.PNMEST, Settings.FNMEST);
}

void CodeListWindow::PaintLine(int row, const CodeListEntry& entry, bool withMark) {
  SetColors(Settings.PNMEST, Settings.FNMEST);
  GotoXY(2, row);
  ShortString line = CodeText(entry.Code) + "-"_cp + PadText(entry.Name, kCodeListNameRoom);
  if (withMark) line += entry.Deleted ? " DEL"_cp : "    "_cp;
  WriteText(line);
}

void CodeListWindow::MoveDown() {
  if (IsBlankText(current_.Name)) {
    ShowMessage(" Ďalej nemôžeš najprv vyplň priezvisko"_cp, 70);
    autoMoves_ = 0;
    return;
  }
  if (!StepDown()) autoMoves_ = 0;
}

// The name without the blanks after it, cut so that two fit on the message line.
ShortString NameInQuestion(const ShortString& name) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] == ' ') --end;
  return name.substr(0, std::min<std::size_t>(end, 28));
}

// Edits the name from start; false when the clerk turned down the rename of
// an entry of the file, which keeps its stored name. An empty name is never
// written: such an entry gets its stored name back at once, so no blank is
// shown, handed back or stops Down.
bool CodeListWindow::EditName(const ShortString& start, std::uint8_t firstKey, std::uint8_t secondKey) {
  SetColors(Settings.PVMEST, Settings.FVMEST);
  // Esc gives back the name as it was, which is no rename.
  ShortString typed =
      EditLine({kNameColumn, row_, kCodeListNameRoom}, start, current_.Name, ShortString(), firstKey, secondKey)
          .text.substr(0, kCodeListNameRoom);
  const std::optional<CodeListEntry> inFile = StoredCurrent();
  if (!inFile) {  // a new entry: nothing to rename
    current_.Name = typed;
    return true;
  }
  const CodeListEntry& stored = *inFile;
  if (IsBlankText(typed) || PadText(typed, kCodeListNameRoom) == PadText(stored.Name, kCodeListNameRoom)) {
    current_.Name = IsBlankText(typed) ? stored.Name : typed;
    return true;
  }
  const bool rename = IsBlankText(stored.Name) ||
                      AnsweredYes("Zmeniť meno "_cp + NameInQuestion(stored.Name) + " na "_cp + NameInQuestion(typed) +
                                  " ? A/.."_cp);
  current_.Name = rename ? typed : stored.Name;
  return rename;
}

void CodeListWindow::HandleExtended(std::uint8_t scan) {
  PaintLine(row_, current_, false);
  switch (scan) {
    case kScanDel: ToggleDeleteMark(); break;
    case kScanUp: StepUp(); break;
    case kScanDown: MoveDown(); break;
    default: EditName(current_.Name, line_replay::kExtendedKey, scan); break;
  }
}

void CodeListWindow::ShowCurrentLine() {
  TakeCurrentLine();
  PaintLine(row_, current_, true);
  SetColors(Settings.PVMEST, Settings.FVMEST);
  GotoXY(kNameColumn, row_);
  WriteText(PadText(current_.Name, kCodeListNameRoom));
  GotoXY(kNameColumn + 1, row_);
}

std::int16_t CodeListWindow::Run(const ShortString& title, std::int16_t startLine, ShortString& nameText) {
  openedWith_ = file_.Count();
  DrawWindow(title);
  int lines = LoadLines([this](int row, const CodeListEntry& entry) { PaintLine(row, entry, true); });
  currentLine_ = 1;
  current_ = lines > 0 ? ReadEntry(rows_[1]) : NewEntry();
  autoMoves_ = std::max(0, startLine - 1);

  // The first round takes no key: it only shows the cursor line.
  for (bool firstRound = true;; firstRound = false) {
    ListKey in;
    if (!firstRound) {
      ShowCursor(false);
      bool autoMove = autoMoves_ > 0;
      if (autoMove) --autoMoves_;
      in = TakeListKey(autoMove);
      if (in.extended) HandleExtended(in.scan);
    }

    ShowCurrentLine();
    bool editStarted = false;
    if (StartsTyping(in.key) && Editable()) {
      // A letter writes a new name over the old one; the blank opens the
      // name for editing with nothing typed yet; Enter leaves it as it is.
      bool stands = in.key == ' '           ? EditName(current_.Name, line_replay::kNothing, in.key)
                    : in.key == kKeyEnter ? EditName(current_.Name, line_replay::kPlainKey, in.key)
                                          : EditName(ShortString(), line_replay::kPlainKey, in.key);
      editStarted = true;
      if (stands) ++autoMoves_;  // a rename turned down stays on its line
      SetColors(Settings.PNMEST, Settings.FVMEST);
      GotoXY(kNameColumn, row_);
      WriteText(PadText(current_.Name, kCodeListNameRoom));
    }
    if (!IsBlankText(current_.Name)) WriteCurrent();
    nameText = current_.Name;
    if (in.key == kKeyEsc || (in.key == kKeyEnter && !editStarted)) return current_.Code;
  }
}

}  // namespace

std::int16_t CodeListPicker(const ShortString& title, const ShortString& fileName, ShortString& secondText,
                            ShortString& nameText, bool pickMode, std::int16_t lookupCode, std::int16_t startLine) {
  if (lookupCode == -1) {
    secondText = ShortString::Repeat(80, ' ');
    nameText = ShortString::Repeat(80, ' ');
    return 0;
  }
  FixedRecordFile file(kCodeListEntrySize);
  if (!file.Open(fileName)) {
    // Without its file the picker cannot go on: nothing is shown or written.
    ShowMessage(shared_text::DiskWriteError(), message_mode::kWaitKey);
    nameText = ShortString::Repeat(80, ' ');
    return 0;
  }
  // Codes start at 1: look-up code 0 always opens the window, even when a
  // damaged file holds an entry with code 0.
  if (lookupCode != 0) {
    if (std::optional<CodeListEntry> entry = FindLiveEntry<CodeListFormat>(file, lookupCode)) {
      nameText = entry->Name;
      return entry->Code;
    }
  }
  CodeListWindow window(file, pickMode);
  std::int16_t code = window.Run(title, startLine, nameText);
  if (!file.Close()) ShowMessage(shared_text::DiskWriteError(), message_mode::kWaitKey);
  return code;
}

void ResetCodeListPickerState() {
  menuSecondText = ShortString();
  menuNameText = ShortString();
}
