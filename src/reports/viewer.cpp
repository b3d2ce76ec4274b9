#include "reports/viewer.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/device_map.h"
#include "files/dos_path.h"
#include "formats/convert.h"
#include "formats/dos_text_lines.h"
#include "formats/text_line_index.h"
#include "printing/printer.h"
#include "process/memory.h"
#include "terminal/console.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "text/shared_texts.h"
#include "ui/window.h"

namespace {

constexpr int kPageRows = 22;  // rows of the viewer's window
constexpr std::size_t kShownWidth = 77;
constexpr std::size_t kStoredWidth = 80;

std::size_t lineNodeBytes = 0;
PrinterChannelFactory printerFactory;

LineNode* NewLineNode(const ShortString& text) {
  auto* node = new LineNode;
  node->text = text.substr(0, kStoredWidth);
  lineNodeBytes += kLineNodeSize;
  return node;
}

std::size_t FreeMemory() {
  std::size_t budget = LargestFreeBlock();
  return budget > lineNodeBytes ? budget - lineNodeBytes : 0;
}

bool IsPrinterDeviceName(const ShortString& name) {
  std::string upper;
  for (std::size_t i = 0; i < name.size(); ++i) upper += static_cast<char>(std::toupper(name[i]));
  if (!upper.empty() && upper.back() == ':') upper.pop_back();
  return upper == "LPT1" || upper == "PRN";
}

// ---- printing ----

// The printer message, naming the reason where the printer gave one; true
// when the user wants the same thing tried again.
bool PrinterRetryWanted(const ShortString& reason) {
  constexpr std::size_t kReasonWidth = 49;           // what the message line leaves beside the keys
  ShowMessage(ShortString(), message_mode::kClear);  // no end of the printing message stays beside it
  if (reason.empty())
    ShowMessage(shared_text::kPrinterError, message_mode::kWaitKey);
  else ShowMessage("Tlač: "_cp + reason.substr(0, kReasonWidth) + " ENTER-znova ESC-koniec"_cp, message_mode::kWaitKey);
  std::uint8_t key = ReadKeyCode();
  if (key == 0) ReadKeyCode();  // the scan code belongs to the same key
  return key != kKeyEsc;
}

void PrintFile(const ShortString& fileName, int leftMargin, const ShortString& printerName) {
  ShowMessage("Tlačím súbor "_cp + fileName + " . Chvíľu počkaj ."_cp, message_mode::kStand);
  TextLineReader file;
  if (!file.Open(fileName)) {  // removed since it was shown
    ShowMessage(ShortString(), message_mode::kClear);
    ShowMessage("Súbor pre fax prázdny resp. nexistuje."_cp, message_mode::kWaitKey);
    return;
  }
  std::unique_ptr<PrinterChannel> printer = OpenPrinterChannel(printerName, fileName);
  const std::string margin = Spaces(leftMargin).str();
  bool stopped = false;
  do {
    const std::string line = margin + file.ReadLine().str();
    while (!printer->WriteLine(line))
      if (!PrinterRetryWanted(printer->FailureReason())) {
        stopped = true;
        break;
      }
  } while (!stopped && !file.AtEnd());
  while (!stopped && !printer->Finish())
    if (!PrinterRetryWanted(printer->FailureReason())) stopped = true;
  ShowMessage(ShortString(), message_mode::kClear);
  if (!stopped && !printer->Outcome().empty()) ShowMessage(printer->Outcome(), message_mode::kStand);
}

// ---- the window ----

// The lines the window shows: 0 is the empty head line above the file, the
// file's lines are 1 to Last().
class ViewedLines {
 public:
  bool Open(const ShortString& fileName) {
    // Each line costs its index entry, the head's empty line one too, and
    // two entries' worth must stay free before a line is taken.
    std::size_t free = FreeMemory() / TextLineIndex::kBytesPerLine;
    std::size_t room = free > 3 ? free - 2 : 1;
    return index_.Open(fileName, room);
  }
  bool ShortOfMemory() const { return index_.Truncated(); }
  int Last() const { return static_cast<int>(index_.LineCount()); }
  ShortString Text(int line, std::size_t width) const {
    return line <= 0 ? ShortString() : index_.Line(static_cast<std::size_t>(line - 1), width);
  }

 private:
  TextLineIndex index_;
};

void ScrollUp(const ViewedLines& lines, int& top) {
  if (top == 0) return;
  --top;
  GotoXY(1, 1);
  InsertRow();
  WriteText(lines.Text(top, kShownWidth));
}

void ScrollDown(const ViewedLines& lines, int& top) {
  const int bottom = top + kPageRows;  // the line that comes in on the last row
  if (bottom > lines.Last()) return;
  GotoXY(1, 1);
  DeleteRow();
  GotoXY(1, kPageRows);
  WriteText(lines.Text(bottom, kShownWidth - 1));  // the last column would scroll the window
  ++top;
}

// The page as it opens: a line end before each line, so that with fewer than
// 22 lines the first row stays empty.
void ShowFirstPage(const ViewedLines& lines) {
  GotoXY(1, 1);
  for (int line = 1; line <= kPageRows && line <= lines.Last(); ++line) {
    WriteLineEnd();
    WriteText(lines.Text(line, kShownWidth));
  }
}

// Lines top to top + 21 on the window's rows.
void ShowPageFrom(const ViewedLines& lines, int top) {
  ClearWindow();
  for (int row = 1; row <= kPageRows && top + row - 1 <= lines.Last(); ++row) {
    GotoXY(1, row);
    WriteText(lines.Text(top + row - 1, row == kPageRows ? kShownWidth - 1 : kShownWidth));
  }
}

}  // namespace

LineNode* AppendLineNode(LineNode* last, const ShortString& text) {
  if (FreeMemory() < kLineNodeReserve) {
    ShowMessage("Málo pamäte tak sa nečuduj, ze nevidíš celú zostavu. "_cp, message_mode::kStand);
    MessageBeepOn = false;
    return last;
  }
  LineNode* node = NewLineNode(text);
  if (last != nullptr) {
    node->previous = last;
    node->next = last->next;
    if (last->next != nullptr) last->next->previous = node;
    last->next = node;
  }
  return node;
}

LineNode* RemoveLineNode(LineNode* node) {
  if (node == nullptr) return nullptr;
  LineNode* before = node->previous;
  LineNode* after = node->next;
  if (before != nullptr) before->next = after;
  if (after != nullptr) after->previous = before;
  delete node;
  lineNodeBytes -= kLineNodeSize;
  return before != nullptr ? before : after;
}

std::size_t LineNodeBytesInUse() { return lineNodeBytes; }

void ViewFile(const ShortString& fileName, int leftMargin, int textColour, int background,
              const ShortString& printerName) {
  SetColors(background, textColour);
  DrawFrame(1, 1, 80, 24, " Prezerač súboru "_cp + fileName, " Pohyb-šípkami,PgDn,PgUp ESC-Koniec ENTER-Tlač"_cp,
            background);
  ViewedLines lines;
  if (!lines.Open(fileName)) {
    ShowMessage("Súbor pre fax prázdny resp. nexistuje."_cp, message_mode::kWaitKey);
    return;
  }
  if (lines.ShortOfMemory()) {
    ShowMessage("Málo pamäte tak sa nečuduj, ze nevidíš celú zostavu. "_cp, message_mode::kStand);
    MessageBeepOn = false;
  }

  // A message (the shortage, the printing) leaves a black background behind.
  SetColors(background, textColour);
  ShowFirstPage(lines);
  int top = 1;
  for (;;) {
    SetColors(background, textColour);
    SetWindow(2, 2, 78, 23);
    ShowCursor(false);
    std::uint8_t key = ReadKeyCode();
    if (key == kKeyEsc) break;
    if (key == kKeyEnter) PrintFile(fileName, leftMargin, printerName);
    if (key != 0) continue;
    switch (ReadKeyCode()) {
      case kScanUp: ScrollUp(lines, top); break;
      case kScanDown: ScrollDown(lines, top); break;
      // A page is the window's 22 rows, so every line stands on the screen once.
      case kScanPgUp:
        for (int i = 0; i < kPageRows; ++i) ScrollUp(lines, top);
        break;
      case kScanPgDn:
        for (int i = 0; i < kPageRows; ++i) ScrollDown(lines, top);
        break;
      case kScanHome:  // the page as it opened, in the frame's window
        top = 1;
        SetWindow(2, 2, 79, 23);
        ClearWindow();
        ShowFirstPage(lines);
        break;
      case kScanEnd:  // as far as Down goes
        if (lines.Last() - (kPageRows - 1) > top) {
          top = lines.Last() - (kPageRows - 1);
          ShowPageFrom(lines, top);
        }
        break;
      default: break;
    }
  }
  ShowMessage(ShortString(), message_mode::kClear);
}

// ---- printer channels ----

std::unique_ptr<PrinterChannel> OpenPrinterChannel(const ShortString& printerName, const ShortString& document) {
  if (printerFactory) return printerFactory(printerName);
  if (!IsPrinterDeviceName(printerName)) {
    std::optional<std::filesystem::path> path = ResolveDosName(printerName);
    return OpenPrinterOutputFile(path.value_or(std::filesystem::path()));
  }
  return OpenPrinter(PrinterDevice(), document);
}

void SetPrinterChannelFactoryForTesting(PrinterChannelFactory factory) { printerFactory = std::move(factory); }

void ResetViewerState() {
  lineNodeBytes = 0;
  printerFactory = nullptr;
}
