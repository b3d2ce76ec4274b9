#pragma once
// Text windows, frames, colours, direct cell access and the message line.

#include <cstdint>

#include "terminal/reporter.h"
#include "text/short_string.h"

struct WindowRect {
  std::int16_t x1 = 1, y1 = 1, x2 = 80, y2 = 25;
};

// The rectangle of the latest SetActiveWindow.
extern WindowRect CurrentWindow;
// While true, ShowMessage sounds a short tick.
extern bool MessageBeepOn;
// The PC's colour numbers, as SetColors takes them; kUnchanged (any value
// above 15) leaves that colour as it is.
namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
inline constexpr int kUnchanged = 16;
}  // namespace colour

// The attribute that written text gets (SetColors changes its colours).
std::uint8_t TextAttribute();
void SetTextAttribute(std::uint8_t attribute);

void ShowCursor(bool on);
void SetColors(int background, int foreground);
void SetWindow(int x1, int y1, int x2, int y2);
void SetActiveWindow(int x1, int y1, int x2, int y2);
void DrawFrame(int x1, int y1, int x2, int y2, const ShortString& title, const ShortString& footer, int background);
void FillBackdrop(const ShortString& pattern);
void ShowMessage(const ShortString& text, int mode);
// Shows question on the message line until a key is read; whether it was A
// (either case). An extended key answers no as a whole.
bool AnsweredYes(const ShortString& question);
// Installs ShowMessage and WriteTextLine as what the rooms below the screen
// report through (terminal/reporter.h).
void ReportThroughTheScreen();
// Whether a long run's progress line for the record at position (of count)
// is worth building: the first and the last always, and the others when the
// screen is about to be shown or the message would sound its tick.
bool ProgressWorthShowing(std::uint32_t position, std::uint32_t count);
std::uint8_t ReadScreenCell(int column, int row, std::uint8_t& attribute);
void WriteScreenCell(int column, int row, std::uint8_t attribute, std::uint8_t character);
void FlushKeyboard();
bool CtrlKeyDown();
void ShowExitBanner(const ShortString& title, const ShortString& year);

// The credit texts of the main frame and of the closing banner.
ShortString CreditText();
ShortString BannerCreditText();

// Output through the current text window (window-relative positions, 1-based).
void GotoXY(int column, int row);  // outside the window: ignored
int WhereX();
int WhereY();
void ClearWindow();                 // blanks in the current background, cursor home
void WriteText(const ShortString& text);
void WriteChar(std::uint8_t ch);  // 13 and 10 move the cursor, 7 rings, 8 steps back
void WriteLineEnd();
void WriteTextLine(const ShortString& text);  // the text, then a line end
void InsertRow();  // at the cursor's row; the window's last row is lost
void DeleteRow();  // at the cursor's row; a blank row comes in at the bottom


void ResetWindowState();
