/*
 * Keeps what is needed to hand the terminal back in process-wide state, so that signal handlers,
 * the terminate handler and the exit hook can reach it. The state goes from kOff to kOn, back and
 * forth between kOn and kSuspended, and at the end to kDone, after which Suspend, Resume and
 * Restore do nothing. Handlers for resizing, resuming and a first end request set a flag and write
 * a byte to the wake pipe; ordinary code then collects the flag. The shell modes and the leave
 * sequence must be stored before MarkTaken, since leaving uses whatever is stored by then.
 */
#include "terminal/terminal_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "files/plain_write.h"

namespace terminal_guard {

namespace {

enum State : int { kOff, kOn, kSuspended, kDone };

volatile std::sig_atomic_t state = kOff;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t endRequested = 0;

termios shellModes{};
termios programModes{};
bool haveShellModes = false;

std::array<char, 512> leaveSequence{};
std::size_t leaveLength = 0;
bool usesAlternateScreen = false;

int wakeRead = -1;
int savedStderr = -1;  // the real standard error
int keptStderr = -1;   // the temporary file standard error goes to meanwhile
int wakeWrite = -1;

void Wake() {
  if (wakeWrite >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite, &byte, 1);
  }
}

void LeaveModes() {
  WritePlain(STDOUT_FILENO, {leaveSequence.data(), leaveLength});
  if (haveShellModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &shellModes);
}

// Standard error back to where it was, and what was kept written to it.
void GiveBackStderr() {
  if (savedStderr < 0) return;
  // Comes before the copying: while descriptor 2 still is the temporary file, the loop below would
  // append to the file it reads.
  dup2(savedStderr, STDERR_FILENO);
  ::close(savedStderr);
  savedStderr = -1;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    // Reads at its own offset, because the file's position stands where the last write ended. 5000
    // kept bytes come as 4096, then 904, then 0 ends the loop.
    ssize_t n = pread(keptStderr, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    WritePlain(STDERR_FILENO, {buffer, static_cast<std::size_t>(n)});
    offset += n;
  }
  ::close(keptStderr);
  keptStderr = -1;
}

void Suspend() {
  if (state != kOn) return;
  LeaveModes();
  state = kSuspended;
}

void Resume() {
  // kOn is accepted too: a SIGSTOP stops the program without Suspend, yet the modes must be set
  // again at SIGCONT. After kDone the terminal stays with the shell.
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

// The first SIGHUP or SIGTERM while the screen is up asks the program to end;
// before, after, or a second time it ends the program at once.
void OnLeaveSignal(int signal) {
  if (endRequested != 0 || (state != kOn && state != kSuspended)) {
    OnEndingSignal(signal);
    return;
  }
  int savedErrno = errno;
  endRequested = signal;
  Wake();
  errno = savedErrno;
}

void OnSuspendSignal(int) {
  int savedErrno = errno;
  Suspend();
  // SIGTSTP is blocked while its handler runs, so the default action is put in place and the
  // signal let through; otherwise the raise would stay pending and the process would not stop
  // here.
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

constexpr std::array kEndingSignals = {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void InstallHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

std::terminate_handler previousTerminate = nullptr;

void OnTerminate() {
  // Comes first so that what the earlier handler prints reaches the real standard error. The
  // SIGABRT from abort then finds kDone, and its Restore returns at once.
  Restore();
  if (previousTerminate) previousTerminate();
  std::abort();
}

void RestoreAtExit() { Restore(); }

}  // namespace

void TakeShellModes() { haveShellModes = tcgetattr(STDIN_FILENO, &shellModes) == 0; }

void SetProgramModes(const termios& modes) { programModes = modes; }

void ApplyProgramModes() { tcsetattr(STDIN_FILENO, TCSADRAIN, &programModes); }

void SetLeaveSequence(std::string_view leave, bool alternateScreen) {
  SignalsBlocked blocked;
  usesAlternateScreen = alternateScreen;
  leaveLength = std::min(leave.size(), leaveSequence.size());
  std::memcpy(leaveSequence.data(), leave.data(), leaveLength);
}

bool UsesAlternateScreen() { return usesAlternateScreen; }

void MarkTaken() { state = kOn; }

bool Restored() { return state == kDone; }

int EndRequested() { return endRequested; }

void RequestEnd(int signal) {
  if (endRequested == 0) endRequested = signal;
}

bool TakeResumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

bool TakeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

int WakeFd() { return wakeRead; }

void Restore(const char* text, std::size_t size) {
  SignalsBlocked blocked;
  int was = state;
  if (was == kDone) return;
  // Set before the work, so that a further call returns early. A suspended terminal has had its
  // modes given back already, so they are left here only from kOn.
  state = kDone;
  if (was == kOn) LeaveModes();
  if (text) WritePlain(STDOUT_FILENO, {text, size});
  GiveBackStderr();
}

void InstallHandlers() {
  static std::array<char, 64 * 1024> alternateStack{};
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  sigaltstack(&stack, nullptr);  // a stack overflow still restores the terminal

  for (int signal : kEndingSignals) InstallHandler(signal, OnEndingSignal, SA_ONSTACK);
  for (int signal : {SIGHUP, SIGTERM}) InstallHandler(signal, OnLeaveSignal, SA_ONSTACK | SA_RESTART);
  InstallHandler(SIGTSTP, OnSuspendSignal, SA_RESTART);
  InstallHandler(SIGCONT, OnContinueSignal, SA_RESTART);
  InstallHandler(SIGWINCH, OnResizeSignal, SA_RESTART);
  previousTerminate = std::set_terminate(OnTerminate);
  std::atexit(RestoreAtExit);
}

void OpenWakePipe() {
  int fds[2];
  // Non-blocking at both ends: a full pipe makes the write in Wake fail instead of hanging a
  // handler, and an empty one ends the loop in DrainWakePipe.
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

void KeepStderr() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/lamelio-stderr-XXXXXX";
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return;  // then it goes to the terminal as it is
  unlink(path.c_str());
  // Numbered from 3 up, so the copy never lands on a standard descriptor; close-on-exec keeps it
  // out of child programs.
  int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0) {
    ::close(fd);
    return;
  }
  dup2(fd, STDERR_FILENO);
  savedStderr = saved;
  keptStderr = fd;
}

}  // namespace terminal_guard
