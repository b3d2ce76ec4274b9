#include "terminal/ncurses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <langinfo.h>
#include <ncursesw/ncurses.h>
#include <ncursesw/term.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "files/plain_write.h"
#include "terminal/fatal.h"
#include "terminal/key_codes.h"
#include "terminal/key_decoder.h"
#include "terminal/palette.h"
#include "terminal/terminal_guard.h"
#include "text/cp852.h"

// ncurses defines these as macros (tone is a terminfo capability of
// term.h); the code below means the functions.
#undef tone
#undef timeout
#undef clear
#undef erase
#undef refresh
#undef move

namespace {

constexpr auto kEscapeDelay = std::chrono::milliseconds(25);

// The one key that ends the program while the terminal is too small, as a
// kill would: whatever is on the screen is not saved.
constexpr Key kWayOutKey{CtrlLetterCode('c'), 0, true};
constexpr const char* kNoticeWayOut = "Ctrl+C ukončí program, záznam na obrazovke sa neuloží.";
constexpr std::uint8_t kNoticeColours = 0x1E;  // yellow on blue

namespace guard = terminal_guard;

// The colour pair and attributes that show a PC attribute byte in the
// colour mode of the terminal (0 none, 8 or 16 text colours).
void Look(int colourMode, std::uint8_t attr, attr_t& attributes, short& pair) {
  int foreground = attr & 0x0F;
  int background = (attr >> 4) & 0x07;
  attributes = (attr & 0x80) ? A_BLINK : A_NORMAL;
  int chosen = 0;
  if (colourMode == 16) {
    chosen = background * 16 + foreground;
  } else {
    if (foreground & 8) attributes |= A_BOLD;
    if (colourMode == 8) chosen = background * 8 + (foreground & 7);
    else if (background != 0) attributes |= A_REVERSE;
  }
  pair = static_cast<short>(chosen);
}

// A terminfo string without its padding marks ($<5>), which only tputs
// knows: every string this backend writes itself goes through here.
std::string WithoutPadding(const char* value) {
  std::string out;
  for (const char* p = value; *p;) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end + 1;
        continue;
      }
    }
    out += *p++;
  }
  return out;
}

const char* TerminfoString(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

std::string Capability(const char* name) {
  const char* value = TerminfoString(name);
  return value ? WithoutPadding(value) : std::string();
}

// A capability with two numbers filled in, or nothing.
std::string Capability(const char* name, int first, int second) {
  const char* value = TerminfoString(name);
  const char* filled = value ? tiparm(value, first, second) : nullptr;
  return filled ? WithoutPadding(filled) : std::string();
}

// A terminal type terminfo knows and that can address the cursor (TERM=dumb
// cannot: a screen drawn there is useless). Looked at before ncurses starts,
// so that a refused terminal is left untouched.
bool UsableTerminalType() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  bool addressable = TerminfoString("cup") != nullptr;
  del_curterm(cur_term);
  return addressable;
}

// Raw modes: Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+Z and Ctrl+V arrive as keys.
void TakeProgramModes() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT);
  modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | IEXTEN | ECHO);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
  guard::SetProgramModes(modes);
}

// The locale the environment asks for the character type, as setlocale reads it.
std::string RequestedLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
  return "C";
}

// Whether a locale's name gives a character set other than UTF-8
// ("sk_SK.ISO-8859-2"; "sk_SK.utf8" and "C" do not).
bool NamesAnotherCharacterSet(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string set;
  for (char c : name.substr(dot + 1, name.find('@') - dot - 1))
    if (c != '-') set += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return set != "utf8";
}

// The terminal's character set from the environment, only the character
// type (numbers keep the C decimal point). A locale that names no character
// set (C, POSIX, or one not installed) is taken as UTF-8, which every
// terminal of today speaks. A locale of another character set is refused
// before the terminal is touched: none of them holds both the frames' lines
// and the Slovak letters, so the screen could not show what is stored.
void ChooseCharacterLocale() {
  const bool installed = std::setlocale(LC_CTYPE, "") != nullptr;
  if (std::string_view(nl_langinfo(CODESET)) == "UTF-8") return;
  const std::string requested = RequestedLocale();
  const bool plain = std::string_view(nl_langinfo(CODESET)) == "ANSI_X3.4-1968";
  if ((installed && !plain) || NamesAnotherCharacterSet(requested))
    EndWithMessage("lamelio: the locale \"" + requested + "\" is not UTF-8; start with LC_ALL=C.UTF-8", 1);
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

// PC colour numbers have red and blue the other way round from ANSI's.
short AnsiColour(int pc) { return static_cast<short>((pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1)); }

// The sequences that give the terminal the VGA palette and its own colours
// back: terminfo's initc and oc where it says the colours can be set (xterm-
// 256color's OSC 4 and OSC 104, the Linux console's own), else OSC 4 for a
// terminal of xterm's kind (TERM=xterm's entry does not say it, though
// xterm, VTE, konsole, kitty and foot all take it); none elsewhere.
struct PaletteSequences {
  std::string set, reset;
};

PaletteSequences VgaPaletteSequences() {
  PaletteSequences palette;
  const char* initc = TerminfoString("initc");
  const char* originalColours = TerminfoString("oc");
  const char* term = std::getenv("TERM");
  const std::string_view type = term ? term : "";
  const bool xtermKind = type.starts_with("xterm") || type.starts_with("foot");
  if (!(initc && originalColours && tigetflag(const_cast<char*>("ccc")) > 0) && !xtermKind) return palette;
  // terminfo counts each part of a colour from 0 to 1000; rounded up, it comes back as the same byte.
  auto thousandths = [](std::uint8_t part) { return (part * 1000 + 254) / 255; };
  for (int ansi = 0; ansi < 16; ++ansi) {
    const Rgb vga = kVgaPalette[static_cast<std::size_t>(AnsiColour(ansi))];
    const int r = thousandths(vga.red), g = thousandths(vga.green), b = thousandths(vga.blue);
    if (initc && originalColours) {
      if (const char* filled = tiparm(initc, ansi, r, g, b)) palette.set += WithoutPadding(filled);
    } else {
      char osc[32];
      std::snprintf(osc, sizeof osc, "\x1b]4;%d;rgb:%02X/%02X/%02X\x1b\\", ansi, vga.red, vga.green, vga.blue);
      palette.set += osc;
    }
  }
  palette.reset = initc && originalColours ? WithoutPadding(originalColours) : "\x1b]104\x07";
  return palette;
}

void WriteToTerminal(std::string_view text) {
  std::fflush(stdout);
  WritePlain(STDOUT_FILENO, text);
}

std::string UnicodeRow(const Screen& screen, int row) {
  std::string line;
  for (int column = 1; column <= Screen::kColumns; ++column)
    cp852::AppendUtf8(line, cp852::ScreenGlyph(screen.at(column, row).ch));
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

}  // namespace

// ---------------------------------------------------------------------------

NcursesTerminal::NcursesTerminal() {
  guard::TakeShellModes();
  guard::OpenWakePipe();
  guard::InstallHandlers();
  ChooseCharacterLocale();

  if (!UsableTerminalType() || newterm(nullptr, stdout, stdin) == nullptr) {
    const char* term = std::getenv("TERM");
    EndWithMessage(std::string("lamelio: cannot use the terminal type \"") + (term ? term : "") + "\"", 1);
  }
  raw();
  noecho();
  nonl();
  typeahead(-1);  // ncurses reads nothing: the keys are ours
  setUpColours();
  TakeProgramModes();
  getmaxyx(stdscr, rows_, columns_);
  updateSequences();
  guard::KeepStderr();
  guard::MarkTaken();
  WriteToTerminal(setPalette_);

  askToGrow();
  wclear(stdscr);
  wrefresh(stdscr);
  askForKeyReporting();
}

NcursesTerminal::~NcursesTerminal() { guard::Restore(); }

void NcursesTerminal::setUpColours() {
  if (!has_colors() || start_color() != OK) return;
  // Pair 0 is black on black, so that no combination needs the terminal's own colours.
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  colourMode_ = COLORS >= 16 && COLOR_PAIRS >= 8 * 16 ? 16 : 8;
  if (COLOR_PAIRS < 8 * 8) {
    colourMode_ = 0;
    return;
  }
  PaletteSequences palette = VgaPaletteSequences();
  setPalette_ = std::move(palette.set);
  resetPalette_ = std::move(palette.reset);
  for (int background = 0; background < 8; ++background)
    for (int foreground = 0; foreground < colourMode_; ++foreground) {
      int pair = background * colourMode_ + foreground;
      if (pair != 0) init_pair(static_cast<short>(pair), AnsiColour(foreground), AnsiColour(background));
    }
}

// The strings that give the terminal back (on suspend and at the end) and
// take it again on resume. ncurses's own endwin() is never used: after a
// resume the terminal is on the shell's screen, and leaving the alternate
// screen a second time would restore a stale cursor and clear a row there.
// The keyboard reporting is switched on inside the alternate screen, where
// kitty keeps a stack of its own, and off before leaving it.
void NcursesTerminal::updateSequences() {
  std::string leave = keyReportingOff() + Capability("sgr0") + Capability("cnorm");
  std::string enterAlternate = Capability("smcup");
  std::string leaveAlternate = Capability("rmcup");
  const bool alternate = !leaveAlternate.empty() && !enterAlternate.empty();
  // A shell command meanwhile may have left a scrolling region of its own.
  std::string wholeScreen = Capability("csr", 0, std::max(rows_ - 1, 0));
  if (alternate) {
    enterSequence_ = enterAlternate + wholeScreen + keyReportingOn();
    leave += leaveAlternate;
  } else {
    enterSequence_ = wholeScreen + keyReportingOn();
    leave += Capability("cup", std::max(rows_ - 1, 0), 0) + "\r\n";
  }
  enterSequence_ += setPalette_;
  leave += resetPalette_;
  guard::SetLeaveSequence(leave, alternate);
}

// Terminals send the same bytes for Ctrl+H, Ctrl+I, Ctrl+J, Ctrl+M as for
// Backspace, Tab and Enter (or line feed), unless asked for a keyboard
// reporting that tells them apart. The terminal is asked which it offers; the
// answers come in with the keys (takeReply), so the start waits for nothing,
// and a terminal that answers neither keeps its plain keys. The Linux console
// is not asked: it knows neither and takes one query for a command of its own.
void NcursesTerminal::askForKeyReporting() {
  const char* term = std::getenv("TERM");
  if (term && std::string_view(term).starts_with("linux")) return;
  constexpr std::string_view kQueries =
      "\x1b[?u"    // kitty keyboard protocol: the flags in force
      "\x1b[?4m";  // xterm: the modifyOtherKeys mode in force
  WriteToTerminal(kQueries);
}

// The first protocol the terminal answers for is used: kitty's, asked first.
void NcursesTerminal::takeReply(const TerminalReply& reply) {
  if (keyReporting_ != KeyReporting::kPlain || reply.kind == TerminalReply::kNone) return;
  if (reply.kind == TerminalReply::kKittyFlags) {
    keyReporting_ = KeyReporting::kKitty;
  } else {
    keyReporting_ = KeyReporting::kModifyOtherKeys;
    modifyOtherKeysBefore_ = std::clamp(reply.value, 0, 3);
  }
  updateSequences();
  WriteToTerminal(keyReportingOn());
}

std::string NcursesTerminal::keyReportingOn() const {
  switch (keyReporting_) {
    case KeyReporting::kKitty: return "\x1b[>1u";  // push flag 1: disambiguate the keys
    case KeyReporting::kModifyOtherKeys: return "\x1b[>4;2m";
    case KeyReporting::kPlain: break;
  }
  return {};
}

std::string NcursesTerminal::keyReportingOff() const {
  switch (keyReporting_) {
    case KeyReporting::kKitty: return "\x1b[<u";  // pop what was pushed
    case KeyReporting::kModifyOtherKeys: return "\x1b[>4;" + std::to_string(modifyOtherKeysBefore_) + "m";
    case KeyReporting::kPlain: break;
  }
  return {};
}

bool NcursesTerminal::fits() const { return rows_ >= Screen::kRows && columns_ >= Screen::kColumns; }

// xterm's window-size request, sent whenever the terminal comes to a size too
// small: a terminal that does not honour it sends no new size, and one that
// answers a refused request with the same size again is not asked again.
void NcursesTerminal::askToGrow() {
  if (fits()) askedAtRows_ = askedAtColumns_ = 0;
  if (fits() || (rows_ == askedAtRows_ && columns_ == askedAtColumns_)) return;
  askedAtRows_ = rows_;
  askedAtColumns_ = columns_;
  WriteToTerminal("\x1b[8;" + std::to_string(std::max(rows_, Screen::kRows)) + ";" +
                  std::to_string(std::max(columns_, Screen::kColumns)) + "t");
}

void NcursesTerminal::drawCell(int column, int row, const Cell& cell) {
  attr_t attributes;
  short pair;
  Look(colourMode_, cell.attr, attributes, pair);
  wchar_t text[2] = {static_cast<wchar_t>(cp852::ScreenGlyph(cell.ch)), L'\0'};
  cchar_t glyph{};
  setcchar(&glyph, text, attributes, pair, nullptr);
  mvwadd_wch(stdscr, row - 1, column - 1, &glyph);
}

void NcursesTerminal::showCursor(bool visible) {
  if (cursorVisible_ == static_cast<int>(visible)) return;
  // After a resume the terminal's cursor may differ from what ncurses
  // believes, and ncurses writes nothing for no change: make it one.
  if (cursorVisible_ < 0) curs_set(visible ? 0 : 1);
  cursorVisible_ = visible;
  curs_set(visible ? 1 : 0);
}

// The notice stands in the main screen's yellow on blue: the terminal's
// own colours are never used, and pair 0 is black on black.
void NcursesTerminal::drawNotice() {
  if (!noticeShown_) {
    attr_t attributes;
    short pair;
    Look(colourMode_, kNoticeColours, attributes, pair);
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    wattr_set(stdscr, attributes, pair, nullptr);
    std::string notice = "Lamelio potrebuje terminál " + std::to_string(Screen::kColumns) + " x " +
                         std::to_string(Screen::kRows) + ", tento má " + std::to_string(columns_) + " x " +
                         std::to_string(rows_) + ".";
    mvwaddstr(stdscr, 0, 0, notice.c_str());
    if (getcury(stdscr) + 1 < rows_) mvwaddstr(stdscr, getcury(stdscr) + 1, 0, kNoticeWayOut);
    wattrset(stdscr, A_NORMAL);
    noticeShown_ = true;
  }
  showCursor(false);
  wrefresh(stdscr);
}

void NcursesTerminal::draw() {
  if (!fits()) return drawNotice();
  if (noticeShown_) {
    noticeShown_ = false;
    repaintAll_ = true;
  }
  if (repaintAll_) werase(stdscr);
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const Cell& cell = latest_.at(column, row);
      if (repaintAll_ || !(cell == shown_.at(column, row))) drawCell(column, row, cell);
    }
  shown_ = latest_;
  repaintAll_ = false;
  wmove(stdscr, std::clamp(latest_.cursorRow, 1, Screen::kRows) - 1,
        std::clamp(latest_.cursorColumn, 1, Screen::kColumns) - 1);
  showCursor(!latest_.cursorHidden);
  wrefresh(stdscr);
}

void NcursesTerminal::takeNewSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  getmaxyx(stdscr, rows_, columns_);
  updateSequences();
  askToGrow();
  noticeShown_ = false;
  repaintAll_ = true;
  clearok(curscr, TRUE);
}

// Signals only set flags; the screen work happens here.
void NcursesTerminal::serviceSignals() {
  guard::DrainWakePipe();
  bool again = false;
  if (guard::TakeResumed()) {
    // The terminal is on the shell's screen with its modes: take it again
    // and let ncurses paint everything anew.
    guard::ApplyProgramModes();
    WriteToTerminal(enterSequence_);
    clearok(curscr, TRUE);
    cursorVisible_ = -1;
    again = true;
  }
  if (guard::TakeResized()) {
    takeNewSize();
    again = true;
  }
  if (again) {
    repaintAll_ = true;
    noticeShown_ = false;
    draw();
  }
}

void NcursesTerminal::present(const Screen& screen) {
  if (guard::EndRequested()) return;  // the terminal may be gone: nothing more is drawn
  serviceSignals();
  latest_ = screen;
  draw();
}

void NcursesTerminal::decodePending(bool noMoreBytes) {
  while (!pending_.empty()) {
    DecodedInput d = DecodeKey(pending_, noMoreBytes);
    if (d.status == DecodeStatus::kWait) break;
    if (d.status == DecodeStatus::kKey) keys_.push_back(d.key);
    if (d.status == DecodeStatus::kReply) takeReply(d.reply);
    pending_.erase(0, d.length);
  }
  if (!fits()) {  // nothing but resizing counts while the screen does not fit, and the way out
    if (std::find(keys_.begin(), keys_.end(), kWayOutKey) != keys_.end())
      EndWithMessage("lamelio: ended with Ctrl+C at the size notice", 130);
    keys_.clear();
  }
}

void NcursesTerminal::pump(int timeoutMs) {
  auto now = std::chrono::steady_clock::now();
  if (!pending_.empty()) {  // an unfinished sequence: wait no longer than the escape delay
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(pendingSince_ + kEscapeDelay - now);
    if (left.count() <= 0) {
      decodePending(true);
      return;
    }
    int leftMs = static_cast<int>(left.count());
    timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {guard::WakeFd(), POLLIN, 0}};
  int ready = poll(fds, guard::WakeFd() >= 0 ? 2 : 1, timeoutMs);
  if (ready <= 0) {
    if (ready == 0 && !pending_.empty()) decodePending(true);
    return;
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[4096];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A terminal that closed asks the program to end, as its SIGHUP does.
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      guard::RequestEnd(SIGHUP);
      return;
    }
    if (n > 0) {
      pending_.append(buffer, static_cast<std::size_t>(n));
      decodePending(false);
      if (!pending_.empty()) pendingSince_ = now;
    }
  }
}

Key NcursesTerminal::waitKey(const Screen& screen) {
  awaitKey(screen);
  if (guard::EndRequested()) return Key{kKeyEsc, 0, false};
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void NcursesTerminal::awaitKey(const Screen& screen) {
  present(screen);
  while ((keys_.empty() || !fits()) && !guard::EndRequested()) {
    pump(-1);
    serviceSignals();
  }
}

bool NcursesTerminal::keyWaiting() {
  if (guard::EndRequested()) return true;
  // Long runs ask after every record, far more often than anyone types: with
  // nothing read yet, the terminal is looked at once a millisecond at most.
  auto now = std::chrono::steady_clock::now();
  if (keys_.empty() && pending_.empty() && now - lastLook_ < std::chrono::milliseconds(1)) return false;
  lastLook_ = now;
  serviceSignals();
  pump(0);
  return fits() && !keys_.empty();
}

void NcursesTerminal::discardKeys() {
  pump(0);
  keys_.clear();
  pending_.clear();
}

void NcursesTerminal::delay(int milliseconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wake{guard::WakeFd(), POLLIN, 0};
    poll(&wake, guard::WakeFd() >= 0 ? 1 : 0, static_cast<int>(left.count()));
    serviceSignals();
  }
}

// A terminal has no speaker worth using: the tone keeps only its time.
void NcursesTerminal::tone(int /*hertz*/, int milliseconds) { delay(milliseconds); }

SystemDate NcursesTerminal::today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return SystemDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

void NcursesTerminal::restore() { guard::Restore(); }

int NcursesTerminal::endRequested() { return guard::EndRequested(); }

void NcursesTerminal::finish(const Screen& screen, int /*exitCode*/) {
  if (guard::Restored()) return;
  if (guard::EndRequested()) {  // no banner for a terminal that may be gone
    guard::Restore();
    return;
  }
  std::string text;
  if (guard::UsesAlternateScreen()) {  // the last picture goes with the alternate screen: print it
    for (int row = 1; row <= Screen::kRows; ++row) {
      std::string line = UnicodeRow(screen, row);
      if (!line.empty()) text += line + "\n";
    }
  } else {
    present(screen);
  }
  guard::Restore(text.data(), text.size());
}
