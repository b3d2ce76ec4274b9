#include "platform/ncurses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/ncurses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string_view>

#include "platform/cp852.h"
#include "platform/fatal.h"
#include "platform/key_decoder.h"

// ncurses defines these as macros; the code below means the functions.
#undef timeout
#undef clear
#undef erase
#undef refresh
#undef move

namespace {

constexpr auto kEscapeDelay = std::chrono::milliseconds(25);

// ---------------------------------------------------------------------------
// The guard of the terminal's state. Everything it does after set-up is a
// plain system call on static buffers, so that a signal handler may run it.
namespace guard {

enum State : int { kOff, kOn, kSuspended, kDone };

volatile std::sig_atomic_t state = kOff;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;

termios shellModes{};
termios programModes{};
bool haveShellModes = false;

// Written when the terminal is given back: attributes off, cursor on, the
// alternate screen left (or the cursor to the last row).
std::array<char, 512> leaveSequence{};
std::size_t leaveLength = 0;
bool usesAlternateScreen = false;

int savedStderr = -1;  // the real standard error
int keptStderr = -1;   // the temporary file standard error goes to meanwhile
int wakeRead = -1, wakeWrite = -1;

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Wake() {
  if (wakeWrite >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite, &byte, 1);
  }
}

void LeaveModes() {
  WriteAll(STDOUT_FILENO, leaveSequence.data(), leaveLength);
  if (haveShellModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &shellModes);
}

// Standard error back to where it was, and what was kept written to it.
void GiveBackStderr() {
  if (savedStderr < 0) return;
  dup2(savedStderr, STDERR_FILENO);
  ::close(savedStderr);
  savedStderr = -1;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(keptStderr, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    WriteAll(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  ::close(keptStderr);
  keptStderr = -1;
}

// Our signals stay out while the state changes.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_{};
};

// The final restore. text, when given, is written after the screen is left.
void Restore(const char* text = nullptr, std::size_t size = 0) {
  SignalsBlocked blocked;
  int was = state;
  if (was == kDone) return;
  state = kDone;
  if (was == kOn) LeaveModes();
  if (text) WriteAll(STDOUT_FILENO, text, size);
  GiveBackStderr();
}

void Suspend() {
  if (state != kOn) return;
  LeaveModes();
  state = kSuspended;
}

void Resume() {
  if (state != kOn && state != kSuspended) return;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &programModes);
  state = kOn;
  resumed = 1;
  Wake();
}

// --- signal handlers ---

void InstallHandler(int signal, void (*handler)(int), int flags);

void OnEndingSignal(int signal) {
  Restore();
  std::signal(signal, SIG_DFL);
  std::raise(signal);  // delivered with the default action once the handler returns
}

void OnSuspendSignal(int) {
  int savedErrno = errno;
  Suspend();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  InstallHandler(SIGTSTP, OnSuspendSignal, SA_RESTART);
  Resume();
  errno = savedErrno;
}

void OnContinueSignal(int) {
  int savedErrno = errno;
  Resume();
  errno = savedErrno;
}

void OnResizeSignal(int) {
  int savedErrno = errno;
  resized = 1;
  Wake();
  errno = savedErrno;
}

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void InstallHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

std::terminate_handler previousTerminate = nullptr;

void OnTerminate() {
  Restore();
  if (previousTerminate) previousTerminate();
  std::abort();
}

void RestoreAtExit() { Restore(); }

// Handlers go in before ncurses starts, so that it installs none of its own.
void InstallHandlers() {
  static std::array<char, 64 * 1024> alternateStack{};
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  sigaltstack(&stack, nullptr);  // a stack overflow still restores the terminal

  for (int signal : kEndingSignals) InstallHandler(signal, OnEndingSignal, SA_ONSTACK);
  InstallHandler(SIGTSTP, OnSuspendSignal, SA_RESTART);
  InstallHandler(SIGCONT, OnContinueSignal, SA_RESTART);
  InstallHandler(SIGWINCH, OnResizeSignal, SA_RESTART);
  previousTerminate = std::set_terminate(OnTerminate);
  std::atexit(RestoreAtExit);
}

void OpenWakePipe() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
}

void DrainWakePipe() {
  char buffer[64];
  while (wakeRead >= 0 && ::read(wakeRead, buffer, sizeof buffer) > 0) {
  }
}

// Standard error goes to a temporary file until the end.
void KeepStderr() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/lamelio-stderr-XXXXXX";
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return;  // then it goes to the terminal as it is
  unlink(path.c_str());
  int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0) {
    ::close(fd);
    return;
  }
  dup2(fd, STDERR_FILENO);
  savedStderr = saved;
  keptStderr = fd;
}

}  // namespace guard

// ---------------------------------------------------------------------------

// A terminfo string without its padding marks ($<5>), which only tputs knows.
std::string Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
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

void ComputeLeaveSequence(int rows) {
  std::string sequence = Capability("sgr0") + Capability("cnorm");
  std::string leaveAlternate = Capability("rmcup");
  guard::usesAlternateScreen = !leaveAlternate.empty() && !Capability("smcup").empty();
  if (guard::usesAlternateScreen) {
    sequence += leaveAlternate;
  } else {
    char* cup = tigetstr(const_cast<char*>("cup"));
    const char* bottom = cup && cup != reinterpret_cast<char*>(-1) ? tiparm(cup, std::max(rows - 1, 0), 0) : nullptr;
    if (bottom) sequence += bottom;
    sequence += "\r\n";
  }
  guard::SignalsBlocked blocked;
  guard::leaveLength = std::min(sequence.size(), guard::leaveSequence.size());
  std::memcpy(guard::leaveSequence.data(), sequence.data(), guard::leaveLength);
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
  guard::programModes = modes;
}

// The terminal's character set from the environment, UTF-8 where it names
// none. Only the character type: numbers keep the C decimal point.
void ChooseCharacterLocale() {
  std::setlocale(LC_CTYPE, "");
  std::string_view codeset = nl_langinfo(CODESET);
  if (codeset != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
}

// PC colour numbers have red and blue the other way round from ANSI's.
short AnsiColour(int pc) { return static_cast<short>((pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1)); }

void WriteToTerminal(std::string_view text) {
  std::fflush(stdout);
  guard::WriteAll(STDOUT_FILENO, text.data(), text.size());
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
  guard::haveShellModes = tcgetattr(STDIN_FILENO, &guard::shellModes) == 0;
  guard::OpenWakePipe();
  guard::InstallHandlers();
  ChooseCharacterLocale();

  if (newterm(nullptr, stdout, stdin) == nullptr) {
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
  ComputeLeaveSequence(rows_);
  guard::KeepStderr();
  guard::state = guard::kOn;

  if (!fits()) {  // ask the terminal to grow (xterm's window-size request)
    WriteToTerminal("\x1b[8;" + std::to_string(std::max(rows_, Screen::kRows)) + ";" +
                    std::to_string(std::max(columns_, Screen::kColumns)) + "t");
  }
  wclear(stdscr);
  wrefresh(stdscr);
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
  for (int background = 0; background < 8; ++background)
    for (int foreground = 0; foreground < colourMode_; ++foreground) {
      int pair = background * colourMode_ + foreground;
      if (pair != 0) init_pair(static_cast<short>(pair), AnsiColour(foreground), AnsiColour(background));
    }
}

bool NcursesTerminal::fits() const { return rows_ >= Screen::kRows && columns_ >= Screen::kColumns; }

void NcursesTerminal::drawCell(int column, int row, const Cell& cell) {
  int foreground = cell.attr & 0x0F;
  int background = (cell.attr >> 4) & 0x07;
  attr_t attributes = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  int pair = 0;
  if (colourMode_ == 16) {
    pair = background * 16 + foreground;
  } else {
    if (foreground & 8) attributes |= A_BOLD;
    if (colourMode_ == 8)
      pair = background * 8 + (foreground & 7);
    else if (background != 0)
      attributes |= A_REVERSE;
  }
  wchar_t text[2] = {static_cast<wchar_t>(cp852::ScreenGlyph(cell.ch)), L'\0'};
  cchar_t glyph{};
  setcchar(&glyph, text, attributes, static_cast<short>(pair), nullptr);
  mvwadd_wch(stdscr, row - 1, column - 1, &glyph);
}

void NcursesTerminal::showCursor(bool visible) {
  if (cursorVisible_ == static_cast<int>(visible)) return;
  cursorVisible_ = visible;
  curs_set(visible ? 1 : 0);
}

void NcursesTerminal::drawNotice() {
  if (!noticeShown_) {
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    std::string notice = "Lamelio potrebuje terminál " + std::to_string(Screen::kColumns) + " x " +
                         std::to_string(Screen::kRows) + ", tento má " + std::to_string(columns_) + " x " +
                         std::to_string(rows_) + ".";
    mvwaddstr(stdscr, 0, 0, notice.c_str());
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
  ComputeLeaveSequence(rows_);
  noticeShown_ = false;
  repaintAll_ = true;
  clearok(curscr, TRUE);
}

// Signals only set flags; the screen work happens here.
void NcursesTerminal::serviceSignals() {
  guard::DrainWakePipe();
  bool again = false;
  if (guard::resumed) {
    guard::resumed = 0;
    // ncurses's own way back after a stop: leave, then refresh.
    endwin();
    wrefresh(stdscr);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &guard::programModes);
    cursorVisible_ = -1;
    again = true;
  }
  if (guard::resized) {
    guard::resized = 0;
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
  serviceSignals();
  latest_ = screen;
  draw();
}

void NcursesTerminal::decodePending(bool noMoreBytes) {
  while (!pending_.empty()) {
    DecodedInput d = DecodeKey(pending_, noMoreBytes);
    if (d.status == DecodeStatus::kWait) break;
    if (d.status == DecodeStatus::kKey) keys_.push_back(d.key);
    pending_.erase(0, d.length);
  }
  if (!fits()) keys_.clear();  // nothing but resizing counts while the screen does not fit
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
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {guard::wakeRead, POLLIN, 0}};
  int ready = poll(fds, guard::wakeRead >= 0 ? 2 : 1, timeoutMs);
  if (ready <= 0) {
    if (ready == 0 && !pending_.empty()) decodePending(true);
    return;
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[4096];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
      EndWithMessage("lamelio: the terminal closed", 1);
    if (n > 0) {
      pending_.append(buffer, static_cast<std::size_t>(n));
      decodePending(false);
      if (!pending_.empty()) pendingSince_ = now;
    }
  }
}

Key NcursesTerminal::waitKey(const Screen& screen) {
  awaitKey(screen);
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void NcursesTerminal::awaitKey(const Screen& screen) {
  present(screen);
  while (keys_.empty() || !fits()) {
    pump(-1);
    serviceSignals();
  }
}

bool NcursesTerminal::keyWaiting() {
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
    pollfd wake{guard::wakeRead, POLLIN, 0};
    poll(&wake, guard::wakeRead >= 0 ? 1 : 0, static_cast<int>(left.count()));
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

void NcursesTerminal::finish(const Screen& screen, int /*exitCode*/) {
  if (guard::state == guard::kDone) return;
  std::string text;
  if (guard::usesAlternateScreen) {  // the last picture goes with the alternate screen: print it
    for (int row = 1; row <= Screen::kRows; ++row) {
      std::string line = UnicodeRow(screen, row);
      if (!line.empty()) text += line + "\n";
    }
  } else {
    present(screen);
  }
  guard::Restore(text.data(), text.size());
}
