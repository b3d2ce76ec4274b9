#pragma once
// The guard of the real terminal's state (modes, alternate screen, standard
// error), used by the ncurses backend. Everything it does after set-up is a
// plain system call on static buffers, so that a signal handler may run it.
//
// Its restore is idempotent and runs on every way out: normal end, the fatal
// path, std::terminate, SIGINT, SIGQUIT and the crash signals (which are
// raised again afterwards). SIGHUP and SIGTERM while the screen is up set
// `endRequested` instead, so that the program saves what is on the screen
// and ends on its own path. SIGTSTP gives the terminal back and
// stops; SIGCONT takes it again and sets `resumed`; SIGWINCH sets `resized`.
// Both wake a poll on `wakeRead`.

#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>

#include <signal.h>

namespace terminal_guard {

enum State : int { kOff, kOn, kSuspended, kDone };

extern volatile std::sig_atomic_t state;
extern volatile std::sig_atomic_t resumed;
extern volatile std::sig_atomic_t resized;
// SIGHUP or SIGTERM while the screen is up: the signal's number. The handler
// only sets it; the program leaves through its own screens (a second such
// signal ends it at once).
extern volatile std::sig_atomic_t endRequested;

extern termios shellModes;
extern termios programModes;
extern bool haveShellModes;

// Written when the terminal is given back: attributes off, cursor on, the
// alternate screen left (or the cursor to the last row).
extern std::array<char, 512> leaveSequence;
extern std::size_t leaveLength;
extern bool usesAlternateScreen;

extern int wakeRead;  // readable after a signal that wants the screen's attention

void WriteAll(int fd, const char* data, std::size_t size);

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
void Restore(const char* text = nullptr, std::size_t size = 0);

// Handlers go in before ncurses starts, so that it installs none of its own.
void InstallHandlers();
void OpenWakePipe();
void DrainWakePipe();
// Standard error goes to a temporary file until the end.
void KeepStderr();

}  // namespace terminal_guard
