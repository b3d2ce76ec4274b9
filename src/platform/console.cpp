/*
 * Passes key, screen, sound and date requests to one active backend, which draws from a single
 * shared screen buffer. Reading a key keeps its Ctrl state and, for an extended key, a second byte
 * for the next read. Presentation times are noted so that polling need not redraw on each call.
 */
#include "platform/console.h"

#include <chrono>
#include <optional>

#include "platform/key_codes.h"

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
std::chrono::steady_clock::time_point lastPresent{};

}  // namespace

Screen& ConsoleScreen() { return consoleScreen; }

// Null brings back the quiet backend, so the pointer is never null; the caller keeps ownership of
// an installed terminal.
void InstallTerminal(Terminal* terminal) { activeTerminal = terminal ? terminal : &quietTerminal; }
Terminal& ActiveTerminal() { return *activeTerminal; }

std::uint8_t ReadKeyCode() {
  if (pendingScanCode) {
    std::uint8_t scan = *pendingScanCode;
    pendingScanCode.reset();
    return scan;
  }
  Key key = activeTerminal->waitKey(consoleScreen);
  lastPresent = std::chrono::steady_clock::now();
  lastKeyCtrl = key.ctrl;
  // Code 0 announces an extended key: with scan 72, this call returns 0 and the next returns 72
  // without waiting.
  if (key.code == 0) pendingScanCode = key.scan;
  return key.code;
}

bool KeyWaiting() {
  if (pendingScanCode) return true;
  PresentScreenThrottled();
  return activeTerminal->keyWaiting();
}

int EndRequested() { return activeTerminal->endRequested(); }

void WaitUntilKeyWaiting() {
  if (pendingScanCode) return;
  activeTerminal->awaitKey(consoleScreen);
  lastPresent = std::chrono::steady_clock::now();
}

void DiscardWaitingKeys() {
  // A scan code left here would reach the next read as if it were an ordinary key.
  pendingScanCode.reset();
  lastKeyCtrl = false;
  activeTerminal->discardKeys();
}

bool CtrlHeldForLastKey() { return lastKeyCtrl; }

void DelayMs(int milliseconds) {
  PresentScreen();
  activeTerminal->delay(milliseconds);
}

void SoundTone(int hertz, int milliseconds) { activeTerminal->tone(hertz, milliseconds); }

SystemDate SystemToday() { return activeTerminal->today(); }

void PresentScreen() {
  activeTerminal->present(consoleScreen);
  lastPresent = std::chrono::steady_clock::now();
}

void PresentScreenThrottled() {
  auto now = std::chrono::steady_clock::now();
  // A poll 20 ms after the last presentation draws nothing; one after 33 ms or more does.
  if (now - lastPresent >= std::chrono::milliseconds(33)) PresentScreen();
}

// The active backend stays installed; only the buffer, key and timing state start afresh.
void ResetConsoleState() {
  consoleScreen = Screen{};
  pendingScanCode.reset();
  lastKeyCtrl = false;
  lastPresent = {};
}
