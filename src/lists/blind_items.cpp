#include "lists/blind_items.h"

#include <algorithm>
#include <climits>

#include "config/settings_record.h"
#include "files/disk_message.h"
#include "formats/convert.h"
#include "formats/fixed_record_file.h"
#include "formats/little_endian.h"
#include "formats/real6.h"
#include "lists/list_text.h"
#include "terminal/console.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "text/shared_texts.h"
#include "ui/line_editor.h"
#include "ui/window.h"

// ---------------------------------------------------------------- records

BlindItemBytes EncodeBlindItem(const BlindItem& item) {
  BlindItemBytes b{};
  EncodeInt32(item.Prev, &b[0]);
  EncodeInt32(item.Next, &b[4]);
  auto w = EncodeReal6(item.Width), h = EncodeReal6(item.Height);
  std::copy(w.begin(), w.end(), b.begin() + 8);
  std::copy(h.begin(), h.end(), b.begin() + 14);
  std::size_t n = std::min<std::size_t>(item.Colour.size(), 5);
  b[20] = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i) b[21 + i] = item.Colour[i];
  b[26] = item.Deleted;
  return b;
}

BlindItem DecodeBlindItem(const BlindItemBytes& b) {
  BlindItem item;
  item.Prev = DecodeInt32(&b[0]);
  item.Next = DecodeInt32(&b[4]);
  item.Width = DecodeReal6(&b[8]);
  item.Height = DecodeReal6(&b[14]);
  std::size_t n = std::min<std::size_t>(b[20], 5);
  item.Colour = ShortString::FromBytes(std::string_view(reinterpret_cast<const char*>(&b[21]), n));
  item.Deleted = b[26];
  return item;
}

double ItemArea(double width, double height) {
  if (width == 0 || height == 0) return 0;
  return std::max(width * height, 5000.0);
}

// ---------------------------------------------------------------- screen

namespace {

constexpr int kItemsLeft = 53, kItemsRight = 78;

int ItemLines() { return std::clamp<int>(Settings.POC_FZAL, 1, 22); }

void MakeItemsWindowCurrent() { SetWindow(kItemsLeft, 23 - ItemLines(), kItemsRight, 22); }

}  // namespace

void ShowBlindTotals(double areaTotal, double pieceCount) {
  SetWindow(kItemsLeft, 23, kItemsRight, 24);
  SetColors(Settings.POZALU, Settings.FOZALU);
  GotoXY(1, 1);
  WriteText(" Plocha ="_cp + RealToText(areaTotal / 10000, 7, 3) + " poc="_cp + RealToText(pieceCount, 3, 0));
  MakeItemsWindowCurrent();
}

namespace {

// ---------------------------------------------------------------- the file

// zaluzie.dat: records counted from 0, where record 0 is reserved (a link
// of 0 is "none").
class BlindFile {
 public:
  // Opens zaluzie.dat, creating it with its reserved record 0 when missing.
  bool Open() {
    if (!file_.Open("zaluzie.dat"_cp)) return false;
    if (Count() == 0) Append(BlindItem{});
    return true;
  }
  bool Close() { return file_.Close(); }

  std::int32_t Count() const { return file_.Count(); }
  // A link that names a record of the file (0 is "none", never a record of a chain).
  bool Holds(std::int32_t index) const { return index > 0 && index < Count(); }

  BlindItem Read(std::int32_t index) {
    BlindItemBytes bytes{};
    file_.Read(index + 1, bytes.data());
    return DecodeBlindItem(bytes);
  }
  void Write(std::int32_t index, const BlindItem& item) { file_.Write(index + 1, EncodeBlindItem(item).data()); }
  std::int32_t Append(const BlindItem& item) {
    std::int32_t index = Count();
    Write(index, item);
    return index;
  }

 private:
  FixedRecordFile file_{kBlindItemSize, kMostBlindRecords};
};

// Damaged links end the chain where they stand; the user hears of it once per call.
void ReportDamagedChain(bool& reported) {
  if (reported) return;
  reported = true;
  ShowMessage(" Poškodený zoznam žalúzií v súbore zaluzie.dat"_cp, 150);
  MakeItemsWindowCurrent();
}

ShortString SizeText(double value) { return RealToText(value, 6, 2); }

ShortString ColourText(const ShortString& colour) { return PadText(colour, 5); }

// Window columns of the width, the height and the colour.
constexpr std::array<int, 3> kFieldColumn = {2, 11, 20};
constexpr std::array<std::uint8_t, 3> kFieldWidth = {6, 6, 5};

ShortString FieldText(const BlindItem& item, int field) {
  if (field == 0) return SizeText(item.Width);
  if (field == 1) return SizeText(item.Height);
  return ColourText(item.Colour);
}

void PaintLine(int line, const BlindItem& item) {
  SetColors(Settings.PNMEST, Settings.FNMEST);
  GotoXY(kFieldColumn[0], line);
  WriteText(SizeText(item.Width) + " x "_cp + SizeText(item.Height) + "   "_cp + ColourText(item.Colour));
}

void PaintField(int line, const BlindItem& item, int field) {
  SetColors(Settings.PVMEST, Settings.FVMEST);
  GotoXY(kFieldColumn[static_cast<std::size_t>(field)], line);
  WriteText(FieldText(item, field));
  GotoXY(kFieldColumn[static_cast<std::size_t>(field)], line);
}

// Paints the items of the chain from head (as many as there are lines) and
// counts all of them. A loop is followed no further than the file is long.
void SummariseChain(BlindFile& file, std::int32_t head, double& area, double& pieces, bool& reported) {
  int shown = 0;
  std::int32_t index = head;
  // A chain holds at most every record but the reserved one; a walk longer
  // than that has come round to a record it has seen.
  for (std::int32_t steps = 0; index != 0; ++steps) {
    if (steps == file.Count() - 1) {
      ReportDamagedChain(reported);
      break;
    }
    BlindItem item = file.Read(index);
    if (item.Next != 0 && !file.Holds(item.Next)) ReportDamagedChain(reported);
    if (item.Next == 0 || !file.Holds(item.Next)) break;  // the entry line
    if (item.Deleted == 0) {
      if (shown < ItemLines()) PaintLine(++shown, item);
      area += ItemArea(item.Width, item.Height);
      pieces += 1;
    }
    index = item.Next;
  }
}

// The interactive part: one round per key until Tab, Esc or Ctrl.
class ChainEditor {
 public:
  ChainEditor(BlindFile& file, std::int32_t head, double& area, double& pieces, bool& reported)
      : file_(file), head_(head), current_(head), area_(area), pieces_(pieces), reported_(reported) {}

  std::int32_t Run() {
    std::uint8_t key = 0;
    bool pendingDown = false;
    // Where typing goes shows before the first key.
    PaintLine(line_, item_);
    ShowSelectedField();
    while (key != kKeyTab && key != kKeyEsc) {
      key = 0;
      if (!pendingDown) {
        key = ReadKeyCode();
        if (CtrlKeyDown()) {
          if (key == 0) ReadKeyCode();
          key = kKeyEsc;
        }
      }
      if (key == 0 || pendingDown) {
        PaintLine(line_, item_);
        std::uint8_t scan = pendingDown ? kScanDown : ReadKeyCode();
        pendingDown = false;
        if (!HandleMove(scan, pendingDown)) key = kKeyEsc;
      }
      item_ = file_.Read(current_);
      area_ -= ItemArea(item_.Width, item_.Height);
      pieces_ -= 1;
      PaintLine(line_, item_);
      ShowSelectedField();
      if (StartsEditing(key)) {
        pendingDown = EditField(key);
        PaintLine(line_, item_);
      }
      area_ += ItemArea(item_.Width, item_.Height);
      pieces_ += 1;
      ShowBlindTotals(area_, pieces_);
      GotoXY(kFieldColumn[static_cast<std::size_t>(field_)], line_);  // the cursor back on the field
      file_.Write(current_, item_);
    }
    PaintLine(line_, item_);
    ShowCursor(false);
    return head_;
  }

  void Start() { item_ = file_.Read(current_); }

 private:
  static bool StartsEditing(std::uint8_t k) {
    return k == kKeyEnter || k == ' ' || k == '+' || k == '-' || k == '.' || (k >= '0' && k <= '9') ||
           cp852::StartsLikeALetter(k);
  }

  void ShowSelectedField() {
    PaintField(line_, item_, field_);
    ShowCursor(true);
  }

  // A typed key starts the field afresh; the blank opens its present value
  // with nothing typed yet. Esc keeps the value; a size that is no number is
  // refused, and false tells that the cursor stays on it.
  bool EditField(std::uint8_t key) {
    auto f = static_cast<std::size_t>(field_);
    const ShortString value = FieldText(item_, field_);
    const LineField place{kFieldColumn[f], line_, kFieldWidth[f]};
    LineEdit edit = key == ' ' ? EditLine(place, value, value, ShortString(), line_replay::kNothing, key)
                               : EditLine(place, ShortString(), value, ShortString(), line_replay::kPlainKey, key);
    MakeItemsWindowCurrent();
    if (edit.end == LineEnd::kEsc) return true;
    if (field_ < 2 && !IsTypedNumber(edit.text)) {
      ShowMessage(shared_text::kNotANumber, message_mode::kWaitKey);
      MakeItemsWindowCurrent();
      return false;
    }
    if (field_ == 0) item_.Width = TypedTextToReal(edit.text);
    else if (field_ == 1) item_.Height = TypedTextToReal(edit.text);
    else item_.Colour = edit.text.substr(0, 5);
    return true;
  }

  // False when the move leaves the editor (Up on the chain's first field).
  bool HandleMove(std::uint8_t scan, bool& pendingDown) {
    switch (scan) {
      case kScanDel: DeleteCurrent(); return true;
      case kScanUp: return MoveUp();
      case kScanDown: MoveDown(); return true;
      default: pendingDown = true; return true;
    }
  }

  std::int32_t ValidLink(std::int32_t link) {
    if (link == 0 || file_.Holds(link)) return link;
    ReportDamagedChain(reported_);
    return 0;
  }

  bool MoveUp() {
    if (field_ > 0) {
      --field_;
      return true;
    }
    std::int32_t prev = ValidLink(item_.Prev);
    if (prev == 0) return false;
    current_ = prev;
    field_ = 2;
    if (line_ > 1) {
      --line_;
    } else {
      GotoXY(1, 1);
      InsertRow();
    }
    return true;
  }

  void MoveDown() {
    if (field_ < 2) {
      ++field_;
      return;
    }
    if (IsBlankText(item_.Colour)) {
      ShowMessage(" Ďalej nemôžeš najprv vyplň farbu"_cp, 70);
      MakeItemsWindowCurrent();
      return;
    }
    field_ = 0;
    if (line_ < ItemLines()) {
      ++line_;
    } else {
      GotoXY(1, 1);
      DeleteRow();
    }
    std::int32_t next = ValidLink(item_.Next);
    if (next != 0) {
      current_ = next;
      return;
    }
    // The entry line becomes an item; a new entry line follows it.
    BlindItem fresh;
    fresh.Prev = current_;
    item_.Next = file_.Count();
    file_.Write(current_, item_);
    current_ = file_.Append(fresh);
    pieces_ += 1;
  }

  // The record whose Next is the current one (0 at the chain start). A back
  // link that does not point to such a record is damaged: the record before
  // is then found from the chain start, so that no other chain is relinked.
  std::int32_t PreviousRecord() {
    if (current_ == head_) return 0;
    std::int32_t p = ValidLink(item_.Prev);
    if (p != 0 && file_.Read(p).Next == current_) return p;
    std::int32_t index = head_;
    for (std::int32_t steps = 1; index != 0 && steps < file_.Count(); ++steps) {
      std::int32_t next = ValidLink(file_.Read(index).Next);
      if (next == current_) return index;
      index = next;
    }
    return 0;
  }

  // The entry line is no blind of the order: Del only clears what was
  // typed on it, and it stays the chain's last record.
  void ClearEntryLine() {
    area_ -= ItemArea(item_.Width, item_.Height);
    BlindItem cleared;
    cleared.Prev = item_.Prev;
    item_ = cleared;
    file_.Write(current_, item_);
    field_ = 0;
  }

  void DeleteCurrent() {
    if (item_.Next == 0) {
      ClearEntryLine();
      return;
    }
    std::int32_t p = PreviousRecord(), n = ValidLink(item_.Next);
    area_ -= ItemArea(item_.Width, item_.Height);
    pieces_ -= 1;
    item_.Deleted = 1;
    item_.Prev = item_.Next = 0;
    file_.Write(current_, item_);
    GotoXY(1, line_);
    DeleteRow();
    if (p != 0) {
      BlindItem before = file_.Read(p);
      before.Next = n;
      file_.Write(p, before);
    }
    if (n != 0) {
      BlindItem after = file_.Read(n);
      after.Prev = p;
      file_.Write(n, after);
    }
    if (current_ == head_) head_ = n;
    if (head_ == 0) {
      // The chain is empty now: the order gets a fresh entry line.
      head_ = current_ = file_.Append(BlindItem{});
      area_ = 0;
      pieces_ = 0;
    } else if (n != 0) {
      current_ = n;
      RepaintBottomLine();
    } else if (p != 0) {
      current_ = p;
      if (line_ > 1) --line_;
    } else {
      current_ = head_;  // reached through a damaged link: back to the start
      line_ = 1;
    }
    field_ = 0;
  }

  // After a line was removed, the item that moves into the window's last line.
  void RepaintBottomLine() {
    std::int32_t index = current_;
    for (int l = line_; l < ItemLines() && index != 0; ++l) index = ValidLink(file_.Read(index).Next);
    if (index == 0) return;
    BlindItem bottom = file_.Read(index);
    if (bottom.Next != 0) PaintLine(ItemLines(), bottom);
  }

  BlindFile& file_;
  std::int32_t head_;
  std::int32_t current_;
  double& area_;
  double& pieces_;
  bool& reported_;
  BlindItem item_;
  int line_ = 1;
  int field_ = 0;
};

}  // namespace

namespace {

// The items window cleared and zaluzie.dat open in it; false, after the disk
// message, when the file cannot be opened.
bool OpenItemsWindow(BlindFile& file) {
  MakeItemsWindowCurrent();
  SetColors(Settings.POZALU, colour::kUnchanged);
  ClearWindow();
  SetColors(Settings.POMEST, Settings.FOMEST);
  if (!file.Open()) {
    ShowMessage(shared_text::DiskWriteError(), message_mode::kWaitKey);
    SetWindow(CurrentWindow.x1, CurrentWindow.y1, CurrentWindow.x2, CurrentWindow.y2);
    return false;
  }
  SetColors(Settings.PNMEST, Settings.FNMEST);
  return true;
}

void CloseItemsWindow(BlindFile& file) {
  if (!file.Close()) ShowMessage(shared_text::DiskWriteError(), message_mode::kWaitKey);
  SetWindow(CurrentWindow.x1, CurrentWindow.y1, CurrentWindow.x2, CurrentWindow.y2);
}

}  // namespace

void ShowBlindSummary(const ShortString& chainStart, double& areaTotal, double& pieceCount) {
  std::int32_t head = TextToLong(chainStart);
  BlindFile file;
  if (!OpenItemsWindow(file)) return;
  areaTotal = 0;
  pieceCount = 0;
  bool reported = false;
  if (head != 0 && !file.Holds(head)) ReportDamagedChain(reported);
  else if (file.Holds(head)) SummariseChain(file, head, areaTotal, pieceCount, reported);
  ShowBlindTotals(areaTotal, pieceCount);
  CloseItemsWindow(file);
}

std::int32_t BlindItemsEditor(const ShortString& chainStart, bool summaryOnly, double& areaTotal, double& pieceCount) {
  std::int32_t head = TextToLong(chainStart);
  if (summaryOnly) {
    ShowBlindSummary(chainStart, areaTotal, pieceCount);
    return head;
  }
  BlindFile file;
  if (!OpenItemsWindow(file)) return head;
  areaTotal = 0;
  pieceCount = 0;
  bool reported = false;

  if (head != 0 && !file.Holds(head)) {
    ReportDamagedChain(reported);
    head = 0;  // the order starts over with a chain of its own
  }
  if (head == 0) head = file.Append(BlindItem{});
  else SummariseChain(file, head, areaTotal, pieceCount, reported);
  ShowBlindTotals(areaTotal, pieceCount);

  ChainEditor editor(file, head, areaTotal, pieceCount, reported);
  editor.Start();
  head = editor.Run();
  CloseItemsWindow(file);
  return head;
}
