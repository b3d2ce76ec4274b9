/*
 * Holds the one screen, the keyboard state and the installed backend behind plain functions.
 * Callers draw into the shared screen, and presents and key waits hand it to the backend. Both
 * restart the clock that throttles presenting. Polling with KeyWaiting also presents now and then,
 * so a long loop that asks for keys keeps its picture fresh.
 */
#include "terminal/console.h"

#include <time.h>

#include <cstdint>
#include <optional>

#include "terminal/key_codes.h"

namespace {

Screen consoleScreen;

// Used until a backend is installed: no keys, no waiting.
class QuietTerminal final : public Terminal {
 public:
  void present(const Screen&) override {}
  Key waitKey(const Screen&) override { return Key{kKeyEsc, 0, false}; }
  void awaitKey(const Screen&) override {}
  bool keyWaiting() override { return false; }
  void discardKeys() override {}
  void delay(int) override {}
  void tone(int, int) override {}
  SystemDate today() override { return {}; }
  void restore() override {}
};

QuietTerminal quietTerminal;
Terminal* activeTerminal = &quietTerminal;

std::optional<std::uint8_t> pendingScanCode;
bool lastKeyCtrl = false;
std::uint64_t keysTaken = 0;
std::int64_t lastPresent = 0;  // CoarseNowMs() of the last present

// Milliseconds of the coarse monotonic clock: ticks of a few milliseconds,
// plenty for presenting 30 times a second, and read at a tenth of the cost
// of the fine clock, which long runs asked for at every record.
std::int64_t CoarseNowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}
constexpr std::int64_t kPresentEveryMs = 33;

}  // namespace

Screen& ConsoleScreen() { return consoleScreen; }

// The null case falls back to the quiet terminal, so activeTerminal can be used without a check.
// The caller keeps ownership of the backend.
void InstallTerminal(Terminal* terminal) { activeTerminal = terminal ? terminal : &quietTerminal; }
Terminal& ActiveTerminal() { return *activeTerminal; }

std::uint8_t ReadKeyCode() {
  if (pendingScanCode) {
    std::uint8_t scan = *pendingScanCode;
    pendingScanCode.reset();
    return scan;
  }
  Key key = activeTerminal->waitKey(consoleScreen);
  ++keysTaken;
  lastPresent = CoarseNowMs();
  lastKeyCtrl = key.ctrl;
  // An extended key takes two calls: F1 returns 0 now and leaves 59 here, which the next call
  // returns without waiting or raising keysTaken.
  if (key.code == 0) pendingScanCode = key.scan;
  return key.code;
}

bool KeyWaiting() {
  // A scan code still to be fetched counts as a waiting key.
  if (pendingScanCode) return true;
  PresentScreenThrottled();
  return activeTerminal->keyWaiting();
}

int EndRequested() { return activeTerminal->endRequested(); }

void WaitUntilKeyWaiting() {
  if (pendingScanCode) return;
  activeTerminal->awaitKey(consoleScreen);
  lastPresent = CoarseNowMs();
}

void DiscardWaitingKeys() {
  // A discard adds one however many keys it drops, even none, so a caller comparing KeysTaken sees
  // a change.
  ++keysTaken;
  pendingScanCode.reset();
  lastKeyCtrl = false;
  activeTerminal->discardKeys();
}

bool CtrlHeldForLastKey() { return lastKeyCtrl; }
std::uint64_t KeysTaken() { return keysTaken; }

void DelayMs(int milliseconds) {
  PresentScreen();
  activeTerminal->delay(milliseconds);
}

void SoundTone(int hertz, int milliseconds) { activeTerminal->tone(hertz, milliseconds); }

SystemDate SystemToday() { return activeTerminal->today(); }

void PresentScreen() {
  activeTerminal->present(consoleScreen);
  lastPresent = CoarseNowMs();
}

void PresentScreenThrottled() {
  // After a present at 1000 ms, a call at 1032 does nothing and one at 1033 presents. A skipped
  // picture is not queued; it waits for the next present or key wait.
  if (CoarseNowMs() - lastPresent >= kPresentEveryMs) PresentScreen();
}

bool ScreenShownSoon() {
  return activeTerminal->showsScreenAtNextLook() || CoarseNowMs() - lastPresent >= kPresentEveryMs;
}

// The installed backend stays in place.
void ResetConsoleState() {
  consoleScreen = Screen{};
  pendingScanCode.reset();
  lastKeyCtrl = false;
  keysTaken = 0;
  lastPresent = 0;
}
