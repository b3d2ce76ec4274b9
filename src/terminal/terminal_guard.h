#pragma once
// The guard of the real terminal's state (modes, alternate screen, standard
// error), used by the ncurses backend. Everything it does after set-up is a
// plain system call on static buffers, so that a signal handler may run it.
//
// Its restore is idempotent and runs on every way out: normal end, the fatal
// path, std::terminate, SIGINT, SIGQUIT and the crash signals (which are
// raised again afterwards). SIGHUP and SIGTERM while the screen is up are
// only noted (EndRequested), so that the program saves what is on the screen
// and ends on its own path. SIGTSTP gives the terminal back and stops;
// SIGCONT takes it again and marks the terminal resumed; SIGWINCH marks it
// resized. Both wake a poll on WakeFd().

#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <string_view>

#include <signal.h>

namespace terminal_guard {

// The shell's terminal modes, to give back at the end (before ncurses starts).
void TakeShellModes();
// The program's raw modes, set again on every resume.
void SetProgramModes(const termios& modes);
void ApplyProgramModes();

// SIGHUP or SIGTERM while the screen is up: the signal's number (0: none).
// The handler only notes it; the program leaves through its own screens (a
// second such signal ends it at once). RequestEnd notes one that the
// program finds itself (its input gone), unless one is noted already.
int EndRequested();
void RequestEnd(int signal);

// Written when the terminal is given back: attributes off, cursor on, the
// alternate screen left (or the cursor to the last row); cut to 512 bytes.
void SetLeaveSequence(std::string_view leave, bool alternateScreen);
bool UsesAlternateScreen();

// The terminal is the program's from now on; until Restore.
void MarkTaken();
bool Restored();

// Whether SIGCONT or SIGWINCH came since the last call (each clears its mark).
bool TakeResumed();
bool TakeResized();

int WakeFd();  // readable after a signal that wants the screen's attention; -1: none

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
