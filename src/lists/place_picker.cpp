/*
 * Stores places, towns and regions as 67-byte records and lets the user browse, edit and pick them
 * in a list window. PlacePicker opens the level's file, then either answers a look-up code
 * straight from it or hands the file to a PlaceWindow, whose Run loop takes a key, moves or edits,
 * and writes the line back. Choosing an area calls PlacePicker again for the level above, so lists
 * can lie on top of each other, each with its own open file. The cursor line lives in row_ and
 * current_, shared with the ListWindow base, and painting, editing and storing work on that pair.
 */
#include "lists/place_picker.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "config/settings_record.h"
#include "files/disk_message.h"
#include "lists/list_window.h"
#include "terminal/key_codes.h"
#include "terminal/screen.h"
#include "text/cp852.h"
#include "text/shared_texts.h"
#include "ui/line_editor.h"
#include "ui/window.h"

// The offsets are the disk layout and must match DecodePlaceEntry. A text takes 31 bytes, one more
// than its room of 30: the name fills 2 to 32, so the area's code starts at 33, its name at 35 and
// the deletion flag is byte 66.
PlaceEntryBytes EncodePlaceEntry(const PlaceEntry& entry) {
  PlaceEntryBytes b{};
  EncodeInt16(entry.Code, &b[0]);
  EncodeStoredText(entry.Name, kPlaceTextRoom, &b[2]);
  EncodeInt16(entry.RegionCode, &b[33]);
  EncodeStoredText(entry.Region, kPlaceTextRoom, &b[35]);
  b[66] = entry.Deleted;
  return b;
}

// Any deletion flag but 0 counts as a mark; it is written back as 1.
PlaceEntry DecodePlaceEntry(const PlaceEntryBytes& b) {
  return PlaceEntry{DecodeInt16(&b[0]), DecodeStoredText(&b[2], kPlaceTextRoom), DecodeInt16(&b[33]),
                    DecodeStoredText(&b[35], kPlaceTextRoom), static_cast<std::uint8_t>(b[66] != 0)};
}

namespace {

// Both columns follow from the line PaintLine builds: the name starts at 6, takes 30 characters
// and one blank follows, so the area starts at 37.
constexpr int kNameColumn = 6;
constexpr int kAreaColumn = 37;

// The record format handed to the ListWindow and FindLiveEntry templates.
struct PlaceFormat {
  using Entry = PlaceEntry;
  using Bytes = PlaceEntryBytes;
  static Entry Decode(const Bytes& b) { return DecodePlaceEntry(b); }
  static Bytes Encode(const Entry& entry) { return EncodePlaceEntry(entry); }
  // Codes start at 1: a look-up code of 0 means none, so no entry may have it.
  static Entry Blank(std::int16_t code) {
    // Blank texts mark the line as unfilled, which keeps Run from storing it and MoveDown from
    // leaving it.
    return Entry{code, ShortString::Repeat(kPlaceTextRoom, ' '), 0, ShortString::Repeat(kPlaceTextRoom, ' '), 0};
  }
};

enum class Level { Place, Town, Region };

// "mesto" gives 'e' and "kraj" gives 'r'; "miesto", and also a text shorter than two characters,
// ends as Place.
Level LevelOf(const ShortString& level) {
  if (level.size() >= 2 && level[1] == 'e') return Level::Town;
  if (level.size() >= 2 && level[1] == 'r') return Level::Region;
  return Level::Place;
}

struct LevelLook {
  const char* file;
  int x1, x2;
  ShortString title;
};

// The frames step two columns right per level (2, 4, 6), so the list below stays visible at the
// left edge.
LevelLook LookOf(Level level) {
  switch (level) {
    case Level::Town: return {"mesto", 4, 78, "  Mesto         ─────────   Jeho oblast "_cp};
    case Level::Region: return {"kraj", 6, 80, "  Kraj - oblast ─────────   Jeho oblast "_cp};
    case Level::Place: break;
  }
  return {"miesto", 2, 76, "  Miesto -ulica ─────────   Jeho oblasť "_cp};
}

// The cells a town or region list covers, put back when it closes.
class ScreenCopy {
 public:
  // Takes 22 rows of 79 cells, enough for both the town and the region frame. It appends, so it is
  // called once per object, and Restore must walk the cells in the same order.
  void Save() {
    SetActiveWindow(1, 1, 80, 25);
    for (int y = 2; y <= 23; ++y)
      for (int x = 2; x <= 80; ++x) {
        std::uint8_t attribute = 0;
        std::uint8_t ch = ReadScreenCell(x, y, attribute);
        cells_.push_back({ch, attribute});
      }
  }
  void Restore() const {
    SetActiveWindow(1, 1, 80, 25);
    std::size_t i = 0;
    for (int y = 2; y <= 23; ++y)
      for (int x = 2; x <= 80; ++x, ++i) WriteScreenCell(x, y, cells_[i].attr, cells_[i].ch);
  }

 private:
  std::vector<Cell> cells_;
};

class PlaceWindow : ListWindow<PlaceFormat> {
 public:
  PlaceWindow(FixedRecordFile& file, Level level, bool pickMode)
      : ListWindow(file), level_(level), pickMode_(pickMode) {}

  std::int16_t Run(ShortString& placeText, ShortString& areaText);

 private:
  void DrawWindow();
  void PaintLine(int row, const PlaceEntry& entry, bool withMark);
  void PaintField(int background, int foreground);
  void HandleExtended(std::uint8_t scan);
  void MoveUp();
  void MoveDown();
  void ShowCurrentLine();
  void EditName(std::uint8_t key);
  void ChooseArea();

  Level level_;
  bool pickMode_;
  int column_ = 1;  // 1: the name, 2: the area
  bool autoMove_ = false;
};

void PlaceWindow::DrawWindow() {
  LevelLook look = LookOf(level_);
  SetColors(Settings.POMEST, Settings.FOMEST);
  DrawFrame(look.x1, 2, look.x2, 23, look.title, "ESC-Opusti ENTER [prvý] Označ-ENTER [druhý]-Výber Pohyb-Šípkami"_cp,
            Settings.POMEST);
  // The list scrolls within its 19 rows; the frame's last inside row stays clear.
  WindowRect inside = CurrentWindow;
  SetActiveWindow(inside.x1, inside.y1, inside.x2, inside.y1 + kListRows - 1);
  SetColors(Settings.PNMEST, Settings.FNMEST);
}

void PlaceWindow::PaintLine(int row, const PlaceEntry& entry, bool withMark) {
  SetColors(Settings.PNMEST, Settings.FNMEST);
  GotoXY(2, row);
  ShortString line = CodeText(entry.Code) + "-"_cp + PadText(entry.Name, kPlaceTextRoom) + " "_cp +
                     PadText(entry.Region, kPlaceTextRoom);
  // Without the mark the line ends two characters earlier, and what stands there on the screen is
  // left alone.
  if (withMark) line += entry.Deleted ? " D"_cp : "  "_cp;
  WriteText(line);
}

void PlaceWindow::PaintField(int background, int foreground) {
  SetColors(background, foreground);
  if (column_ == 1) {
    GotoXY(kNameColumn, row_);
    WriteText(PadText(current_.Name, kPlaceTextRoom));
    GotoXY(kNameColumn, row_);
  } else {
    GotoXY(kAreaColumn, row_);
    WriteText(PadText(current_.Region, kPlaceTextRoom));
    GotoXY(kAreaColumn + 1, row_);
  }
}

// Up walks the fields backwards: from the area to the name, then to the area of the line above.
void PlaceWindow::MoveUp() {
  if (column_ == 2) {
    column_ = 1;
    return;
  }
  if (StepUp()) column_ = 2;  // at the very top the cursor stays on the name
}

// Down goes from the name to the area, then to the next line's name, but a line lacking either
// text is not left this way.
void PlaceWindow::MoveDown() {
  if (column_ == 1) {
    column_ = 2;
    return;
  }
  if (IsBlankText(current_.Name) || IsBlankText(current_.Region)) {
    ShowMessage(" Dalej nemozes najprv vypln oblas, pmiesto."_cp, 70);
    autoMove_ = false;
    return;
  }
  if (StepDown()) column_ = 1;
}

void PlaceWindow::HandleExtended(std::uint8_t scan) {
  // Takes the highlight off the old line; this must come before a move changes row_ and current_.
  PaintLine(row_, current_, false);
  switch (scan) {
    case kScanDel: ToggleDeleteMark(); break;
    case kScanUp: MoveUp(); break;
    case kScanDown: MoveDown(); break;
    default: break;
  }
}

void PlaceWindow::ShowCurrentLine() {
  TakeCurrentLine();
  PaintLine(row_, current_, true);
  PaintField(Settings.PVMEST, Settings.FVMEST);
}

// An entry of the file whose name is wiped gets its stored name back at
// once, as nothing blank is ever stored.
void PlaceWindow::EditName(std::uint8_t key) {
  // The key that started the edit is passed on to EditLine.
  SetColors(Settings.PVMEST, Settings.FVMEST);
  const ShortString& name = current_.Name;
  LineEdit edit = EditLine({kNameColumn, row_, kPlaceTextRoom}, name, name, ShortString(), line_replay::kPlainKey, key);
  current_.Name = PadText(edit.text, kPlaceTextRoom);
  if (!IsBlankText(current_.Name)) return;
  if (const std::optional<PlaceEntry> stored = StoredCurrent()) current_.Name = stored->Name;
}

// Goes one level up per call, place to town and town to region, and ends at the region, whose area
// is fixed and needs no list.
void PlaceWindow::ChooseArea() {
  if (level_ == Level::Region) {
    current_.RegionCode = 1;
    current_.Region = "Slovensko"_cp;
    return;
  }
  ShortString name, area;
  ShortString upper = level_ == Level::Place ? "mesto"_cp : "kraj"_cp;
  // Look-up code 0 forces the window open. Leaving that list with Esc also yields the entry under
  // its cursor. If its file cannot be opened, the code is 0 and the name blank, so Run does not
  // store the line.
  std::int16_t code = PlacePicker(upper, name, area, true, 0);
  current_.RegionCode = code;
  current_.Region = name.substr(0, kPlaceTextRoom);
}

std::int16_t PlaceWindow::Run(ShortString& placeText, ShortString& areaText) {
  DrawWindow();
  int lines = LoadLines([this](int row, const PlaceEntry& entry) { PaintLine(row, entry, true); });
  // Keeps one of the 19 rows free for a new entry. With 5 lines the cursor starts on row 5 when
  // picking and on row 6 otherwise; from 18 lines up it is row 18 or 19. An empty list starts on
  // row 1.
  int painted = std::min(lines, kListRows - 1);
  row_ = std::max(1, pickMode_ ? painted : painted + 1);

  // The first round takes no key: it only shows the cursor line.
  for (bool firstRound = true;; firstRound = false) {
    ListKey in;
    if (!firstRound) {
      in = TakeListKey(std::exchange(autoMove_, false));
      if (in.extended) HandleExtended(in.scan);
    }

    ShowCurrentLine();
    std::uint8_t key = in.key;
    if (key == kKeyEnter || cp852::StartsLikeALetter(key)) {
      if (column_ == 1) {
        EditName(key);
      } else {
        ChooseArea();
      }
      PaintField(Settings.PNMEST, Settings.FVMEST);
      if (!pickMode_) autoMove_ = true;
    }
    // Moving is not writing: an entry is stored only with its name and its area.
    if (!IsBlankText(current_.Name) && !IsBlankText(current_.Region)) WriteCurrent();
    // Refreshed in each round, after any edit, so the caller's texts agree with the code returned.
    placeText = current_.Name;
    areaText = current_.Region;
    // When picking, Enter on the name first runs EditName and then returns, so an entry can be
    // renamed as it is picked. Enter on the area only chooses the area and the loop goes on.
    if (key == kKeyEsc || (pickMode_ && key == kKeyEnter && column_ == 1)) return current_.Code;
  }
}

}  // namespace

std::int16_t PlacePicker(const ShortString& level, ShortString& placeText, ShortString& areaText, bool pickMode,
                         std::int16_t lookupCode) {
  Level which = LevelOf(level);
  FixedRecordFile file(kPlaceEntrySize);
  if (!file.Open(ShortString::FromBytes(LookOf(which).file))) {
    // Without its file the list cannot go on: nothing is shown or written.
    ShowMessage(shared_text::DiskWriteError(), message_mode::kWaitKey);
    placeText = ShortString::Repeat(kPlaceTextRoom, ' ');
    areaText = ShortString::Repeat(kPlaceTextRoom, ' ');
    return 0;
  }
  // A code that finds no live entry falls through to the list.
  if (lookupCode != 0) {
    if (std::optional<PlaceEntry> entry = FindLiveEntry<PlaceFormat>(file, lookupCode)) {
      placeText = entry->Name;
      areaText = entry->Region;
      return entry->Code;
    }
  }
  // Must be read before Save, which makes the whole screen the active window.
  WindowRect caller = CurrentWindow;
  ScreenCopy copy;
  bool nested = which != Level::Place;
  if (nested) copy.Save();
  PlaceWindow window(file, which, pickMode);
  std::int16_t code = window.Run(placeText, areaText);
  if (!file.Close()) ShowMessage(shared_text::DiskWriteError(), message_mode::kWaitKey);
  if (nested) copy.Restore();
  // Comes last, since Restore too leaves the whole screen active.
  SetActiveWindow(caller.x1, caller.y1, caller.x2, caller.y2);
  return code;
}
