#include "reports/viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/convert.h"
#include "formats/dos_text_lines.h"
#include "platform/console.h"
#include "platform/cp852.h"
#include "platform/device_map.h"
#include "platform/dos_path.h"
#include "platform/key_codes.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/shared_texts.h"
#include "ui/window.h"

namespace {

constexpr int kPageRows = 22;   // rows of the viewer's window
constexpr int kPageStep = 23;   // lines a page key moves
constexpr std::size_t kShownWidth = 77;
constexpr std::size_t kStoredWidth = 80;
constexpr std::string_view kLineEnd = "\r\n";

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

// ---- printer channels ----

// A printer reached as a file or device: each line is written at once, so a
// device that is not ready fails on the line itself. A printer device is
// only opened, never made: a path that is not there is a printer that is
// not ready. An output file named in place of a device is made when missing.
class DevicePrinter final : public PrinterChannel {
 public:
  enum class Missing { IsNotReady, IsMade };
  DevicePrinter(std::filesystem::path path, Missing missing) : path_(std::move(path)), missing_(missing) {}
  ~DevicePrinter() override { Finish(); }

  bool WriteLine(std::string_view bytes) override {
    if (fd_ < 0 && !path_.empty())
      fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | (missing_ == Missing::IsMade ? O_CREAT : 0),
                 0666);
    if (fd_ < 0) return false;
    std::string line(bytes);
    line += kLineEnd;
    std::string_view rest = line;
    while (!rest.empty()) {
      ssize_t n = write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  bool Finish() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return true;
  }

 private:
  std::filesystem::path path_;
  Missing missing_;
  int fd_ = -1;
};

// A printer reached through a print command (the spooler): the lines are
// gathered and handed to the command as one job when printing ends. A
// command that is missing or exits with an error is a printer not ready.
class CommandPrinter final : public PrinterChannel {
 public:
  explicit CommandPrinter(std::vector<std::string> argv) : argv_(std::move(argv)) {}

  bool WriteLine(std::string_view bytes) override {
    job_ += bytes;
    job_ += kLineEnd;
    return true;
  }
  bool Finish() override {
    if (done_) return true;
    ProcessResult result = RunProcess(argv_, job_);
    done_ = result.startError == 0 && result.exitCode == 0;
    return done_;
  }

 private:
  std::vector<std::string> argv_;
  std::string job_;
  bool done_ = false;
};

bool IsPrinterDeviceName(const ShortString& name) {
  std::string upper;
  for (std::size_t i = 0; i < name.size(); ++i) upper += static_cast<char>(std::toupper(name[i]));
  if (!upper.empty() && upper.back() == ':') upper.pop_back();
  return upper == "LPT1" || upper == "PRN";
}

// ---- printing ----

// The printer message; true when the user wants the same thing tried again.
bool PrinterRetryWanted() {
  ShowMessage(shared_text::kPrinterError, message_mode::kWaitKey);
  std::uint8_t key = ReadKeyCode();
  if (key == 0) ReadKeyCode();  // the scan code belongs to the same key
  return key != kKeyEsc;
}

void PrintFile(const ShortString& fileName, int leftMargin, const ShortString& printerName) {
  ShowMessage("Tlačím súbor "_cp + fileName + " . Chvíľu počkaj ."_cp, message_mode::kStand);
  TextLineReader file;
  if (!file.Open(fileName)) {
    ShowMessage("Súbor pre fax prázdny resp. nexistuje."_cp, message_mode::kWaitKey);
    return;
  }
  std::unique_ptr<PrinterChannel> printer = OpenPrinterChannel(printerName);
  const std::string margin = Spaces(leftMargin).str();
  bool stopped = false;
  do {
    const std::string line = margin + file.ReadLine().str();
    while (!printer->WriteLine(line))
      if (!PrinterRetryWanted()) {
        stopped = true;
        break;
      }
  } while (!stopped && !file.AtEnd());
  while (!stopped && !printer->Finish())
    if (!PrinterRetryWanted()) stopped = true;
  ShowMessage(ShortString(), message_mode::kClear);
}

// ---- scrolling ----

void ScrollUp(LineNode*& top) {
  if (top->previous == nullptr) return;
  top = top->previous;
  GotoXY(1, 1);
  InsertRow();
  WriteText(top->text);
}

void ScrollDown(LineNode*& top) {
  LineNode* bottom = top;
  for (int i = 0; i < kPageRows; ++i) {
    if (bottom->next == nullptr) return;
    bottom = bottom->next;
  }
  GotoXY(1, 1);
  DeleteRow();
  GotoXY(1, kPageRows);
  WriteText(bottom->text.substr(0, kShownWidth - 1));  // the last column would scroll the window
  top = top->next;
}

void ShowFirstPage(LineNode* first) {
  GotoXY(1, 1);
  LineNode* node = first;
  for (int i = 0; i < kPageRows && node != nullptr; ++i, node = node->next) {
    WriteLineEnd();
    WriteText(node->text);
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
  TextLineReader file;
  if (!file.Open(fileName)) {
    ShowMessage("Súbor pre fax prázdny resp. nexistuje."_cp, message_mode::kWaitKey);
    return;
  }
  LineNode* head = NewLineNode(ShortString());
  LineNode* last = head;
  LineNode* first = nullptr;
  do {
    last = AppendLineNode(last, file.ReadLine().substr(0, kShownWidth));
    if (first == nullptr) first = last;
  } while (!file.AtEnd());
  file.Close();

  // A message (the shortage, the printing) leaves a black background behind.
  SetColors(background, textColour);
  ShowFirstPage(first);
  LineNode* top = first;
  for (;;) {
    SetColors(background, textColour);
    SetWindow(2, 2, 78, 23);
    ShowCursor(false);
    std::uint8_t key = ReadKeyCode();
    if (key == kKeyEsc) break;
    if (key == kKeyEnter) PrintFile(fileName, leftMargin, printerName);
    if (key != 0) continue;
    switch (ReadKeyCode()) {
      case kScanUp: ScrollUp(top); break;
      case kScanDown: ScrollDown(top); break;
      case kScanPgUp:
        for (int i = 0; i < kPageStep; ++i) ScrollUp(top);
        break;
      case kScanPgDn:
        for (int i = 0; i < kPageStep; ++i) ScrollDown(top);
        break;
      default: break;
    }
  }
  for (LineNode* node = first; node != nullptr;) node = RemoveLineNode(node);
  ShowMessage(ShortString(), message_mode::kClear);
}

// ---- printer channels ----

std::unique_ptr<PrinterChannel> OpenPrinterChannel(const ShortString& printerName) {
  if (printerFactory) return printerFactory(printerName);
  if (!IsPrinterDeviceName(printerName)) {
    std::optional<std::filesystem::path> path = ResolveDosName(printerName);
    return std::make_unique<DevicePrinter>(path.value_or(std::filesystem::path()), DevicePrinter::Missing::IsMade);
  }
  PrinterTarget target = PrinterDevice();
  if (target.kind == PrinterTarget::Kind::File)
    return std::make_unique<DevicePrinter>(target.file, DevicePrinter::Missing::IsNotReady);
  return std::make_unique<CommandPrinter>(target.command);
}

void SetPrinterChannelFactoryForTesting(PrinterChannelFactory factory) { printerFactory = std::move(factory); }

void ResetViewerState() {
  lineNodeBytes = 0;
  printerFactory = nullptr;
}
