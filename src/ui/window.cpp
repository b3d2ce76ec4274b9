/*
 * Writes text, colours and frames into a shared grid of character cells, through one current
 * window and one current attribute. Two rectangles describe that window: a clamped one that output
 * and scrolling obey, and CurrentWindow, which keeps the numbers as given so that FillBackdrop and
 * ShowMessage can read them back. The cursor is held by the Screen in screen coordinates; GotoXY
 * and WhereX convert from and to window positions. Setting a window sends the cursor to its first
 * cell, so a caller sets the window first, then the position, then writes.
 */
#include "ui/window.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "terminal/console.h"
#include "terminal/reporter.h"
#include "text/cp852.h"

WindowRect CurrentWindow;
bool MessageBeepOn = false;

namespace {

constexpr std::uint8_t kLightGreyOnBlack = 0x07;  // the attribute at the program's start
std::uint8_t textAttribute = kLightGreyOnBlack;

// The window that text goes through; it may be empty (x1 > x2).
struct TextWindow {
  // x1 and y1 may lie beyond the screen, while x2 and y2 stop at its edge; a window wholly to the
  // right of the screen therefore comes out empty.
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
  bool empty() const { return x1 > x2 || y1 > y2; }
} window;

Screen& screen() { return ConsoleScreen(); }

// The last message that waited for a key, and the keys taken when it did.
struct WaitedMessage {
  ShortString text;
  // Compared with the present count in ShowMessage: an equal number means that no key was taken
  // since.
  std::uint64_t keysTaken = 0;
  bool any = false;
} lastWaited;

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Clips to the screen first, so a rectangle that is reversed or wholly outside writes nothing.
void FillCells(int x1, int y1, int x2, int y2, Cell cell) {
  x1 = std::max(x1, 1), y1 = std::max(y1, 1), x2 = std::min(x2, Screen::kColumns), y2 = std::min(y2, Screen::kRows);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) screen().at(x, y) = cell;
}

Cell BlankCell() { return Cell{' ', textAttribute}; }

// Copies from the top down, so each row is read before it is overwritten. Rows above fromRow stay,
// which lets DeleteRow use it from the cursor's row.
void ScrollWindowUp(int fromRow) {
  int right = std::min(window.x2, Screen::kColumns);
  int bottom = std::min(window.y2, Screen::kRows);
  for (int y = fromRow; y < bottom; ++y)
    for (int x = window.x1; x <= right; ++x) screen().at(x, y) = screen().at(x, y + 1);
  FillCells(window.x1, bottom, right, bottom, BlankCell());
}

void NewLine() {
  screen().cursorColumn = window.x1;
  // On the window's last row the cursor stays there and the text moves up instead.
  if (screen().cursorRow < window.y2) {
    ++screen().cursorRow;
  } else {
    ScrollWindowUp(window.y1);
  }
}

// Halves go to the even neighbour, as the system's rounding does.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

std::uint8_t TextAttribute() { return textAttribute; }

void SetTextAttribute(std::uint8_t attribute) { textAttribute = attribute; }

void ShowCursor(bool on) { screen().cursorHidden = !on; }

void SetColors(int background, int foreground) {
  if (foreground >= 0 && foreground <= 15)
    textAttribute = static_cast<std::uint8_t>((textAttribute & 0xF0) | foreground);
  // The background has only three bits, so 8 to 15 fold onto 0 to 7: kDarkGrey gives black. Bit 7
  // is kept. From 0x07, background 1 and foreground 14 give 0x1E.
  if (background >= 0 && background <= 15)
    textAttribute = static_cast<std::uint8_t>((textAttribute & 0x8F) | ((background & 7) << 4));
}

void SetWindow(int x1, int y1, int x2, int y2) {
  // The far corner may go down to 0 but the near one not below 1, so a frame without an inside
  // gives an empty window rather than a wrong one-cell window.
  window = {Clamp(x1, 1, 255), Clamp(y1, 1, 255), Clamp(x2, 0, Screen::kColumns), Clamp(y2, 0, Screen::kRows)};
  screen().cursorColumn = window.x1;
  screen().cursorRow = window.y1;
}

void SetActiveWindow(int x1, int y1, int x2, int y2) {
  SetWindow(x1, y1, x2, y2);
  // Stored unclamped: handing these numbers back to SetActiveWindow sets the same window again.
  CurrentWindow = {static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
                   static_cast<std::int16_t>(y2)};
}

void GotoXY(int column, int row) {
  int x = window.x1 + column - 1, y = window.y1 + row - 1;
  // In an empty window every position fails this test, so the cursor stays.
  if (column < 1 || row < 1 || x > window.x2 || y > window.y2) return;
  screen().cursorColumn = x;
  screen().cursorRow = y;
}

int WhereX() { return screen().cursorColumn - window.x1 + 1; }
int WhereY() { return screen().cursorRow - window.y1 + 1; }

void ClearWindow() {
  if (window.empty()) return;
  FillCells(window.x1, window.y1, window.x2, window.y2, BlankCell());
  screen().cursorColumn = window.x1;
  screen().cursorRow = window.y1;
}

void WriteChar(std::uint8_t ch) {
  // An empty window swallows the control codes too, even the bell.
  if (window.empty()) return;
  Screen& s = screen();
  switch (ch) {
    case 13: s.cursorColumn = window.x1; return;
    case 10:
      // Unlike NewLine, a line feed keeps the column.
      if (s.cursorRow < window.y2) ++s.cursorRow;
      else ScrollWindowUp(window.y1);
      return;
    case 7: SoundTone(800, 100); return;
    case 8:
      if (s.cursorColumn > window.x1) --s.cursorColumn;
      return;
    default: break;
  }
  if (Screen::Contains(s.cursorColumn, s.cursorRow)) s.at(s.cursorColumn, s.cursorRow) = Cell{ch, textAttribute};
  // The wrap comes at once, not with the next character: filling the window's last cell already
  // scrolls it.
  if (s.cursorColumn < window.x2) ++s.cursorColumn;
  else NewLine();
}

void WriteText(const ShortString& text) {
  for (std::size_t i = 0; i < text.size(); ++i) WriteChar(text[i]);
}

void WriteLineEnd() {
  if (window.empty()) return;
  NewLine();
}

void WriteTextLine(const ShortString& text) {
  WriteText(text);
  WriteLineEnd();
}

void InsertRow() {
  if (window.empty()) return;
  int right = std::min(window.x2, Screen::kColumns), bottom = std::min(window.y2, Screen::kRows);
  // From the bottom up, so each row is copied down before its own cells are replaced.
  for (int y = bottom; y > screen().cursorRow; --y)
    for (int x = window.x1; x <= right; ++x) screen().at(x, y) = screen().at(x, y - 1);
  FillCells(window.x1, screen().cursorRow, right, screen().cursorRow, BlankCell());
}

void DeleteRow() {
  if (window.empty()) return;
  ScrollWindowUp(screen().cursorRow);
}

// Clears the inside through its own window, then draws the border in screen coordinates, and
// leaves the inside as the active window, ready for the caller's text.
void DrawFrame(int x1, int y1, int x2, int y2, const ShortString& title, const ShortString& footer, int background) {
  SetActiveWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  SetColors(background, colour::kUnchanged);
  ClearWindow();
  SetActiveWindow(1, 1, 80, 25);
  // Direct cell writes: a corner in the last cell must not scroll the screen.
  auto put = [](int x, int y, std::uint8_t ch) {
    if (Screen::Contains(x, y)) screen().at(x, y) = Cell{ch, textAttribute};
  };
  for (int x = x1 + 1; x <= x2 - 1; ++x) put(x, y1, 196), put(x, y2, 196);
  for (int y = y1 + 1; y <= y2 - 1; ++y) put(x1, y, 179), put(x2, y, 179);
  put(x1, y1, 218), put(x2, y1, 191), put(x1, y2, 192), put(x2, y2, 217);
  SetColors(background, colour::kUnchanged);
  // Centres the title: x1 = 10, x2 = 50 and 11 characters give 29 / 2 = 14.5, rounded to 14, so it
  // starts in column 24.
  GotoXY(x1 + RoundHalfEven((x2 - x1 - static_cast<int>(title.size())) / 2.0), y1);
  WriteText(title);
  // Leaves two cells of line between the footer and the corner.
  GotoXY(x2 - static_cast<int>(footer.size()) - 2, y2);
  WriteText(footer);
  SetActiveWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

void FillBackdrop(const ShortString& pattern) {
  WindowRect w = CurrentWindow;
  SetActiveWindow(w.x1 + 3, w.y1 + 1, w.x2 - 3, w.y2 - 1);
  WindowRect inset = CurrentWindow;
  SetColors(colour::kBlue, colour::kLightGrey);
  GotoXY(1, 1);
  if (!pattern.empty()) {
    // An inset of 20 rows by 70 columns asks for 21 * 69 + 18 = 1467 characters; a pattern of 10
    // is then written 147 times, more than the 1400 cells, so the window scrolls while it fills.
    int copies = RoundHalfEven(((inset.y2 - inset.y1 + 2) * (inset.x2 - inset.x1) + 18) /
                               static_cast<double>(pattern.size()));
    for (int i = 0; i < copies; ++i) WriteText(pattern);
  }
  SetColors(colour::kUnchanged, colour::kYellow);
}

// Shows text on row 25 by mode: kStand leaves it there, kWaitKey holds it until a key is waiting,
// and other modes hold it for a time taken from the mode's size. After the last two the row is
// restored. The caller's window comes back with its cursor at the first cell.
void ShowMessage(const ShortString& fullText, int mode) {
  // Columns 2 to 79: a longer text would reach column 80 and scroll the screen.
  constexpr std::size_t kLineWidth = 78;
  const ShortString text = fullText.substr(0, kLineWidth);
  // The same waiting message again before the user has answered it: two
  // failures of one action (the blinds file and the table on a
  // write-protected disk) are told once.
  if (mode == message_mode::kWaitKey) {
    if (lastWaited.any && lastWaited.text == text && lastWaited.keysTaken == KeysTaken()) return;
    // Noted before the wait, so the key that answers this message, once taken, lets the same text
    // be shown again.
    lastWaited = {text, KeysTaken(), true};
  }
  WindowRect remembered = CurrentWindow;
  SetActiveWindow(1, 1, 80, 25);
  SetColors(colour::kDarkGrey, colour::kUnchanged);
  std::array<Cell, kLineWidth> saved{};
  // Must be read before the first write, since these cells are what the end of the message puts
  // back.
  for (std::size_t i = 0; i < kLineWidth; ++i) saved[i] = screen().at(static_cast<int>(i) + 2, 25);

  // Every text on a line of its own: nothing of a longer text before it
  // stays beside it. An empty text is only the tick.
  GotoXY(2, 25);
  // The blanks overwrite what stood in the row; the last of the 78 lands in column 79 and the
  // cursor stops at 80 without a wrap.
  if (mode == message_mode::kClear) WriteText(ShortString::Repeat(kLineWidth, ' '));
  else if (!text.empty()) WriteText(text + ShortString::Repeat(kLineWidth - text.size(), ' '));
  if (MessageBeepOn) SoundTone(500, 3);

  if (mode == message_mode::kStand) {
    SetActiveWindow(remembered.x1, remembered.y1, remembered.x2, remembered.y2);
    PresentScreenThrottled();
    return;
  }
  if (mode == message_mode::kWaitKey) WaitUntilKeyWaiting();
  else DelayMs(std::abs(mode) * message_mode::kMsPerUnit);
  // A shown text gives the whole line back as it was; a clearing only the
  // cells of the text it was given.
  const std::size_t restored = mode == message_mode::kClear ? text.size() : kLineWidth;
  for (std::size_t i = 0; i < restored; ++i) screen().at(static_cast<int>(i) + 2, 25) = saved[i];
  SetActiveWindow(remembered.x1, remembered.y1, remembered.x2, remembered.y2);
}

bool AnsweredYes(const ShortString& question) {
  ShowMessage(question, message_mode::kStand);
  const std::uint8_t answer = ReadKeyCode();
  // Left unread, it would pass for the next key: F7 has the scan code 65, which is also "A".
  if (answer == 0) ReadKeyCode();  // the scan code belongs to the same key
  // With an empty text no saved cell is restored, so the row stays blank.
  ShowMessage(ShortString(), message_mode::kClear);
  return answer == 'A' || answer == 'a';
}

void ReportThroughTheScreen() {
  InstallReporter(&ShowMessage);
  InstallLineWriter(&WriteTextLine);
}

bool ProgressWorthShowing(std::uint32_t position, std::uint32_t count) {
  // A count of 0 makes every position count as the last.
  return position <= 1 || position >= count || MessageBeepOn || ScreenShownSoon();
}

// Counts from the window's corner but is limited only by the screen, so cells beyond the window's
// edges can be read. Off the screen it gives a blank with attribute 0.
std::uint8_t ReadScreenCell(int column, int row, std::uint8_t& attribute) {
  int x = window.x1 + column - 1, y = window.y1 + row - 1;
  if (!Screen::Contains(x, y)) {
    attribute = 0;
    return ' ';
  }
  attribute = screen().at(x, y).attr;
  return screen().at(x, y).ch;
}

// Takes its own attribute and leaves the cursor alone; codes such as 13 or 7 are stored as
// characters, not obeyed.
void WriteScreenCell(int column, int row, std::uint8_t attribute, std::uint8_t character) {
  int x = window.x1 + column - 1, y = window.y1 + row - 1;
  if (Screen::Contains(x, y)) screen().at(x, y) = Cell{character, attribute};
}

void FlushKeyboard() { DiscardWaitingKeys(); }

bool CtrlKeyDown() { return CtrlHeldForLastKey(); }

ShortString CreditText() { return " Evidencia zákaziek "_cp; }

ShortString BannerCreditText() { return " - evidencia zákaziek na žalúzie, "_cp; }

void ShowExitBanner(const ShortString& title, const ShortString& year) {
  SetColors(colour::kBlack, colour::kUnchanged);
  ClearWindow();
  SetColors(colour::kBlue, colour::kYellow);
  WriteLineEnd();
  // Cut or padded to 15 characters, so the credit text starts in the same column for any title.
  ShortString head = title.substr(0, 15);
  while (head.size() < 15) head += ' ';
  WriteText(head + BannerCreditText() + year + "."_cp);
  WriteLineEnd();
}

// Resets what this code holds itself; the screen's cells and cursor stay as they are.
void ResetWindowState() {
  CurrentWindow = {};
  window = {};
  MessageBeepOn = false;
  textAttribute = kLightGreyOnBlack;
  lastWaited = {};
}
