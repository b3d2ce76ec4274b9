#pragma once
// The terminal for people: ncursesw draws the 80 x 25 screen at the top left
// of the terminal; keys are read as raw bytes from standard input and decoded
// by the key decoder, so they do not depend on terminfo.
//
// The terminal's state (modes, alternate screen, standard error) belongs to
// the guard in terminal_guard.h. Its restore is idempotent and safe in a
// signal handler, and runs on every way out: normal end, the fatal path,
// std::terminate, SIGINT, SIGQUIT and the crash signals (which are raised
// again afterwards). SIGHUP, SIGTERM and a terminal that closes make every
// key Esc from then on: each screen leaves as Esc leaves it, saving what it
// holds, and the main menu ends the program (exit code 128 + the signal). SIGTSTP gives the terminal back and
// stops; SIGCONT takes it again and repaints. What the program writes to
// standard error while the screen is up is kept in a temporary file and
// written to the real standard error at the end.
//
// Where the terminal offers it (the kitty keyboard protocol, xterm's
// modifyOtherKeys), the backend asks for a keyboard reporting that tells
// Ctrl+H, Ctrl+I, Ctrl+J and Ctrl+M from Backspace, Tab and Enter; it is
// switched off with the rest of the terminal's state on every way out and on
// suspend.
//
// A terminal smaller than 80 x 25 is asked to grow; until it does, a notice
// names the size needed and the size there is and the one key that ends the
// program there (Ctrl+C); other keys typed meanwhile are discarded.

#include <chrono>
#include <deque>
#include <string>

#include "terminal/key_decoder.h"
#include "terminal/screen.h"
#include "terminal/terminal.h"

class NcursesTerminal final : public Terminal {
 public:
  // Takes over the terminal on standard input and output; ends the program
  // with a message when the terminal type is unusable.
  NcursesTerminal();
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void present(const Screen& screen) override;
  Key waitKey(const Screen& screen) override;
  void awaitKey(const Screen& screen) override;
  bool keyWaiting() override;
  void discardKeys() override;
  void delay(int milliseconds) override;
  void tone(int hertz, int milliseconds) override;
  SystemDate today() override;
  // Gives the terminal back for good: the program ends after it.
  void restore() override;
  // SIGHUP or SIGTERM, or the terminal closed: from then on every key is Esc.
  int endRequested() override;
  // Leaves the screen and prints the last picture's non-blank rows, so that
  // the exit banner stays in the terminal.
  void finish(const Screen& screen, int exitCode) override;

 private:
  void setUpColours();
  void updateSequences();
  void askForKeyReporting();
  void takeReply(const TerminalReply& reply);
  std::string keyReportingOn() const;
  std::string keyReportingOff() const;
  void serviceSignals();
  void takeNewSize();
  void draw();
  void drawNotice();
  void drawCell(int column, int row, const Cell& cell);
  void askToGrow();
  void showCursor(bool visible);
  // Reads what has arrived (waiting up to timeoutMs, -1 for ever, for input
  // or a signal) and decodes it into keys.
  void pump(int timeoutMs);
  void decodePending(bool noMoreBytes);
  bool fits() const;

  Screen latest_{};     // the program's screen as last presented
  Screen shown_{};      // what ncurses holds
  bool repaintAll_ = true;
  bool noticeShown_ = false;
  int cursorVisible_ = -1;  // as last told to ncurses; -1 unknown
  int rows_ = 0;
  int columns_ = 0;
  int colourMode_ = 0;  // 0 none, 8 or 16 text colours
  int askedAtRows_ = 0;  // the size at which the terminal was last asked to grow
  int askedAtColumns_ = 0;

  std::string enterSequence_;  // takes the terminal again after a suspend
  // The VGA palette, and the terminal's own colours back; empty where the
  // terminal's colours cannot be set.
  std::string setPalette_, resetPalette_;
  enum class KeyReporting { kPlain, kKitty, kModifyOtherKeys };
  KeyReporting keyReporting_ = KeyReporting::kPlain;
  int modifyOtherKeysBefore_ = 0;  // given back at the end

  std::string pending_;  // bytes read, not yet a key
  std::chrono::steady_clock::time_point pendingSince_{};
  std::deque<Key> keys_;
  std::chrono::steady_clock::time_point lastLook_{};  // keyWaiting's last look at the terminal
};
