#include "reports/fax_sheet.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "files/disk_message.h"
#include "files/dos_path.h"
#include "formats/convert.h"
#include "formats/length_prefixed_text.h"
#include "formats/little_endian.h"
#include "formats/real6.h"
#include "process/shell_command.h"
#include "reports/report_page.h"
#include "reports/viewer.h"
#include "text/cp852.h"
#include "text/shared_texts.h"
#include "ui/window.h"

// ---------------------------------------------------------------- records

namespace {
constexpr std::size_t kIdRoom = 6, kColourRoom = 5;
}  // namespace

FaxItemBytes EncodeFaxItem(const FaxItem& item) {
  FaxItemBytes b{};
  EncodeStoredText(item.OrderId, kIdRoom, &b[0]);
  EncodeInt16(item.Pieces, &b[7]);
  auto w = EncodeReal6(item.Width), h = EncodeReal6(item.Height);
  std::copy(w.begin(), w.end(), b.begin() + 9);
  std::copy(h.begin(), h.end(), b.begin() + 15);
  EncodeStoredText(item.Colour, kColourRoom, &b[21]);
  return b;
}

FaxItem DecodeFaxItem(const FaxItemBytes& b) {
  FaxItem item;
  item.OrderId = DecodeStoredText(&b[0], kIdRoom);
  item.Pieces = DecodeInt16(&b[7]);
  item.Width = DecodeReal6(&b[9]);
  item.Height = DecodeReal6(&b[15]);
  item.Colour = DecodeStoredText(&b[21], kColourRoom);
  return item;
}

FaxItem FaxSeparator(const ShortString& orderId) {
  FaxItem item;
  item.OrderId = orderId;
  return item;
}

// ---------------------------------------------------------------- page geometry

namespace {

constexpr int kMaxLineWidth = 80;
constexpr int kColourCodes = 1000;  // totals slots 0..999
constexpr int kAluminium = 1;

int BlockWidth(int type) { return type == 1 ? 26 : 33; }
int PageWidth() { return std::min<int>(Settings.FAX_SIR, kMaxLineWidth); }
int PageLength() { return Settings.FAX_DLZ; }

// Title, blank line, three head lines, one row, the rule under it, the two
// totals lines, the closing rule and the grand total line.
constexpr int kShortestPage = 11;

}  // namespace

int FaxSheetType(int faxType) { return faxType == 1 ? 1 : 2; }

ShortString FaxPageProblem(int faxType) {
  int type = FaxSheetType(faxType);
  if (PageWidth() < BlockWidth(type))
    return "Šírka strany FAXu (FAX_SIR) musí byť aspoň "_cp + LongToText(BlockWidth(type), 0) + " znakov."_cp;
  if (PageLength() < kShortestPage)
    return "Dĺžka strany FAXu (FAX_DLZ) musí byť aspoň "_cp + LongToText(kShortestPage, 0) + " riadkov."_cp;
  return {};
}

// ---------------------------------------------------------------- the page

namespace {

// FAX_DLZ lines of the page's width in blanks, kept as viewer line nodes,
// and the write position (column x, line y, both from 1).
class FaxPage {
 public:
  FaxPage() {
    LineNode* last = nullptr;
    for (int i = 0; i < PageLength(); ++i) {
      LineNode* node = AppendLineNode(last, Spaces(PageWidth()));
      if (node == last) break;  // memory short: the message stands, the page is shorter
      lines_.push_back(node);
      last = node;
    }
  }
  ~FaxPage() {
    LineNode* node = lines_.empty() ? nullptr : lines_.front();
    while (node != nullptr) node = RemoveLineNode(node);
  }
  FaxPage(const FaxPage&) = delete;
  FaxPage& operator=(const FaxPage&) = delete;

  int x = 1, y = 1;

  void SetPagePosition(int column, int line) { x = column, y = line; }

  // Characters beyond the line's length are lost; a line below the page's
  // last lands on the last.
  void PutPageText(const ShortString& text) {
    if (lines_.empty()) return;
    ShortString& line = lines_[static_cast<std::size_t>(std::clamp(y, 1, static_cast<int>(lines_.size())) - 1)]->text;
    // The part of the text that falls on columns 1 to the line's length.
    const long from = std::max(1L, static_cast<long>(x));
    const long to = std::min(static_cast<long>(line.size()) + 1, static_cast<long>(x) + static_cast<long>(text.size()));
    if (from < to)
      std::memcpy(line.data() + (from - 1), text.data() + (from - x), static_cast<std::size_t>(to - from));
  }
  void PutPageLine(const ShortString& text) {
    PutPageText(text);
    ++y;
  }

  // Writes the page and a form feed line, then blanks every line again.
  void FlushFaxPage(ReportFile& sheet) {
    for (LineNode* line : lines_) {
      sheet.WriteLine(line->text);
      line->text = Spaces(PageWidth());
    }
    sheet.WriteLine(std::string_view("\f"));
  }

 private:
  std::vector<LineNode*> lines_;
};

// ---------------------------------------------------------------- texts

// Rule kinds.
constexpr int kBlockBottom = 2, kRowsEnd = 3, kRowsBegin = 4, kTotalsBottom = 5;

const ShortString& HeadLine(int type, int line) {
  static const ShortString kType1[] = {"┌──────┬──────┬───┬─────┐"_cp, "│ šírka│ výška│ ks│color│"_cp,
                                       "├──────┼──────┼───┼─────┤"_cp};
  static const ShortString kType2[] = {"┌──────┬──────┬──────┬───┬─────┐"_cp, "│objed │ šírka│ výška│ ks│color│"_cp,
                                       "├──────┼──────┼──────┼───┼─────┤"_cp};
  return type == 1 ? kType1[line] : kType2[line];
}

const ShortString& RuleLine(int type, int kind) {
  static const ShortString kType1[] = {"└──────┴──────┴───┴─────┘"_cp, "├──────┴──────┴───┴─────┤"_cp,
                                       "├──────┬──────┬───┬─────┤"_cp, "└───────────────────────┘"_cp};
  static const ShortString kType2[] = {"└──────┴──────┴──────┴───┴─────┘"_cp, "├──────┴──────┴──────┴───┴─────┤"_cp,
                                       "├──────┬──────┬──────┬───┬─────┤"_cp, "└──────────────────────────────┘"_cp};
  const int at = kind == kBlockBottom ? 0 : kind == kRowsEnd ? 1 : kind == kRowsBegin ? 2 : 3;
  return type == 1 ? kType1[at] : kType2[at];
}

ShortString Area(double squareCentimetres) { return RealToText(squareCentimetres / 10000, 7, 3); }

// A colour text as a totals slot: codes outside 0..999 count as coloured.
int ColourSlot(const ShortString& colour) {
  std::int32_t code = TextToLong(colour);
  return code >= 0 && code < kColourCodes ? static_cast<int>(code) : 0;
}

// Below half a square metre a blind is billed as half a square metre.
double BilledArea(const FaxItem& item) {
  double product = item.Width * item.Height;
  return product < 5000 ? item.Pieces * 5000.0 : product * item.Pieces;
}

// Area and pieces by colour code, and the codes added to since the last
// Clear, in ascending order (an order has a few colours of the thousand).
struct ColourTotals {
  std::array<double, kColourCodes> area{};
  std::array<std::int32_t, kColourCodes> pieces{};
  std::vector<std::size_t> used;

  void Add(const FaxItem& item) {
    auto slot = static_cast<std::size_t>(ColourSlot(item.Colour));
    auto at = std::lower_bound(used.begin(), used.end(), slot);
    if (at == used.end() || *at != slot) used.insert(at, slot);
    area[slot] += BilledArea(item);
    pieces[slot] += item.Pieces;
  }
  void Clear() {
    for (std::size_t slot : used) area[slot] = 0, pieces[slot] = 0;
    used.clear();
  }
};

// Aluminium (code 1) against all the other codes.
struct Split {
  double alArea = 0, colArea = 0;
  std::int32_t alPieces = 0, colPieces = 0;
};

Split SplitTotals(const ColourTotals& t) {
  Split s;
  // The codes in ascending order, as a pass over all of them would add
  // them: the others hold nothing.
  for (std::size_t code : t.used) {
    if (code == kAluminium) continue;
    s.colArea += t.area[code];
    s.colPieces += t.pieces[code];
  }
  s.alArea = t.area[kAluminium];
  s.alPieces = t.pieces[kAluminium];
  return s;
}

// ---------------------------------------------------------------- layout

class FaxSheetLayout {
 public:
  FaxSheetLayout(ReportFile& sheet, std::int16_t faxNumber, int type)
      : sheet_(sheet), faxNumber_(faxNumber), type_(type), blockWidth_(BlockWidth(type)) {}

  void Write(const std::vector<FaxItem>& items) {
    page_.SetPagePosition(1, 1);
    page_.PutPageLine(PageTitle());
    ++page_.y;
    DrawFaxTableHead(1, 3);
    std::size_t current = 0;
    ShortString previousId = Spaces(6);
    while (current + 1 < items.size()) {
      const FaxItem& item = items[current];
      if (page_.y + 2 > PageLength()) StartNextFaxColumn();
      page_.SetPagePosition(page_.x, page_.y);
      page_.PutPageLine(BlindRow(item, previousId));
      blockOpen_ = true;
      orderTotals_.Add(item);
      faxTotals_.Add(item);
      previousId = item.OrderId;
      ++current;
      if (items[current].OrderId == previousId) continue;
      CloseOrder(current + 1 == items.size());
    }
    if (blockOpen_) {
      // The totals keep clear of the last line, which the grand total takes.
      DrawFaxTableRule(kRowsEnd);
      blockOpen_ = false;
      if (page_.y + 2 > PageLength()) StartNextFaxColumn();
      PutOrderTotals();
      if (page_.y + 1 <= PageLength()) DrawFaxTableRule(kTotalsBottom);
    }
    page_.SetPagePosition(1, PageLength());
    page_.PutPageText(GrandTotalLine());
    page_.FlushFaxPage(sheet_);
  }

 private:
  ShortString PageTitle() const {
    return "FAXový výstup č."_cp + LongToText(faxNumber_, 0) + " objednávky žalúzií. Zo dňa "_cp + TodayText(1) +
           " strana:"_cp + LongToText(pageNumber_, 0);
  }

  // Appended piece by piece: a sheet has a row for every blind.
  ShortString BlindRow(const FaxItem& item, const ShortString& previousId) const {
    static const ShortString bar = "│"_cp;
    ShortString row = bar;
    if (type_ == 2) {
      row += item.OrderId == previousId ? Spaces(6) : PadId(item.OrderId);
      row += bar;
    }
    row += RealToText(item.Width, 6);
    row += bar;
    row += RealToText(item.Height, 6);
    row += bar;
    row += LongToText(item.Pieces, 3);
    row += bar;
    row += RightAlignText(item.Colour, 5);
    row += bar;
    return row;
  }

  // An id shorter than its column is filled up, so the table's lines stay straight.
  static ShortString PadId(const ShortString& id) { return id + Spaces(6 - static_cast<int>(id.size())); }

  ShortString ColouredTotal(const Split& s) const {
    if (type_ == 1) return "│Col="_cp + Area(s.colArea) + "m2 poč="_cp + LongToText(s.colPieces, 3) + "ks│"_cp;
    return "│  Col="_cp + Area(s.colArea) + " m2  počet="_cp + LongToText(s.colPieces, 3) + "ks │"_cp;
  }
  ShortString AluminiumTotal(const Split& s) const {
    if (type_ == 1) return "│Al="_cp + Area(s.alArea) + " m2 poč="_cp + LongToText(s.alPieces, 3) + "ks│"_cp;
    return "│   Al="_cp + Area(s.alArea) + " m2  počet="_cp + LongToText(s.alPieces, 3) + "ks │"_cp;
  }
  ShortString GrandTotalLine() const {
    Split s = SplitTotals(faxTotals_);
    return " Al ="_cp + Area(s.alArea) + " m2  počet="_cp + LongToText(s.alPieces, 6) + " ks   "_cp + " Col="_cp +
           Area(s.colArea) + " m2  počet="_cp + LongToText(s.colPieces, 6) + " ks "_cp;
  }

  void DrawFaxTableHead(int x, int y) {
    page_.SetPagePosition(x, y);
    for (int line = 0; line < 3; ++line) page_.PutPageLine(HeadLine(type_, line));
  }

  // A rule at the write position; near the page's end the box is closed instead.
  void DrawFaxTableRule(int kind) {
    if (page_.y + 3 > PageLength()) kind = (kind == kBlockBottom || kind == kRowsEnd) ? kBlockBottom : kTotalsBottom;
    page_.SetPagePosition(page_.x, page_.y);
    page_.PutPageLine(RuleLine(type_, kind));
  }

  void StartNextFaxColumn() {
    if (blockOpen_) DrawFaxTableRule(kBlockBottom);
    page_.SetPagePosition(page_.x + blockWidth_, 3);
    blockOpen_ = false;
    if (page_.x + blockWidth_ > PageWidth()) {
      page_.FlushFaxPage(sheet_);
      ++pageNumber_;
      page_.SetPagePosition(1, 1);
      page_.PutPageLine(PageTitle());
      ++page_.y;
    }
    DrawFaxTableHead(page_.x, page_.y);
    blockOpen_ = true;
  }

  void PutOrderTotals() {
    Split s = SplitTotals(orderTotals_);
    page_.PutPageLine(ColouredTotal(s));
    if (s.alArea != 0) page_.PutPageLine(AluminiumTotal(s));
    orderTotals_.Clear();
  }

  // lastRows: no rows follow (the rest is an order without blinds), so the
  // box is closed rather than opened for the next order's rows.
  void CloseOrder(bool lastRows) {
    if (blockOpen_) DrawFaxTableRule(kRowsEnd);
    blockOpen_ = false;
    if (page_.y + 2 > PageLength()) StartNextFaxColumn();
    PutOrderTotals();
    DrawFaxTableRule(page_.y + 2 < PageLength() && !lastRows ? kRowsBegin : kTotalsBottom);
    blockOpen_ = false;
  }

  ReportFile& sheet_;
  FaxPage page_;
  std::int16_t faxNumber_;
  int type_, blockWidth_;
  int pageNumber_ = 1;
  bool blockOpen_ = true;
  ColourTotals orderTotals_, faxTotals_;
};

// ---------------------------------------------------------------- files

// The whole items file; nothing when it cannot be read.
std::optional<std::vector<FaxItem>> ReadFaxItems(const ShortString& fileName) {
  auto path = ResolveDosName(fileName);
  if (!path) return std::nullopt;
  std::FILE* file = std::fopen(path->c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<FaxItem> items;
  // Reserved whole: the items are large, and growing the list copied them over and over.
  struct stat st {};
  if (fstat(fileno(file), &st) == 0 && st.st_size > 0)
    items.reserve(static_cast<std::size_t>(st.st_size) / kFaxItemSize);
  FaxItemBytes bytes{};
  while (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size()) items.push_back(DecodeFaxItem(bytes));
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return items;
}

}  // namespace

bool WriteFaxSheet(const ShortString& itemsFileName, const ShortString& sheetFileName, std::int16_t faxNumber,
                   std::uint8_t faxType) {
  std::optional<std::vector<FaxItem>> items = ReadFaxItems(itemsFileName);
  return WriteFaxSheet(items ? &*items : nullptr, itemsFileName, sheetFileName, faxNumber, faxType);
}

bool WriteFaxSheet(const std::vector<FaxItem>* items, const ShortString& itemsFileName,
                   const ShortString& sheetFileName, std::int16_t faxNumber, std::uint8_t faxType) {
  ReportFile sheet(sheetFileName);
  bool written = items != nullptr && sheet.Replace();
  if (written) {
    FaxSheetLayout(sheet, faxNumber, FaxSheetType(faxType)).Write(*items);
    written = sheet.Commit();
  }
  sheet.Close();
  RunShellCommand("del "_cp + itemsFileName);
  if (written) return true;
  ShowMessage(shared_text::DiskWriteError(), message_mode::kWaitKey);
  return false;
}
