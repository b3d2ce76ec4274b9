#pragma once
// What the program needs of the terminal it runs on. Two backends: the real
// terminal (ncursesw) for people, the scripted one for tests and the
// headless driver.

#include <cstdint>
#include <string_view>

#include "terminal/screen.h"

// One key as the PC keyboard gives it: a plain key has its code, an extended
// key has code 0 and its scan code. ctrl: Ctrl was held for this key.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool ctrl = false;
  friend bool operator==(const Key&, const Key&) = default;
};

struct SystemDate {
  int year = 1995;
  int month = 1;
  int day = 1;
  int weekday = 0;  // 0 = Sunday
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows the screen as it is now.
  virtual void present(const Screen& screen) = 0;
  // Waits for the next key, showing the screen first.
  virtual Key waitKey(const Screen& screen) = 0;
  // Waits until a key is waiting, without taking it.
  virtual void awaitKey(const Screen& screen) = 0;
  virtual bool keyWaiting() = 0;
  // Whether the next look at the keyboard shows the screen as it is then
  // (a terminal that only presents it does not).
  virtual bool showsScreenAtNextLook() const { return false; }
  virtual void discardKeys() = 0;
  virtual void delay(int milliseconds) = 0;
  virtual void tone(int hertz, int milliseconds) = 0;
  virtual SystemDate today() = 0;
  // A child process, for the headless driver's log.
  virtual void noteChildProcess(std::string_view /*commandLine*/) {}
  // Gives the terminal back (idempotent): before the program ends, and around
  // anything that must reach the real terminal.
  virtual void restore() = 0;
  // A request to end the program from outside (a closed terminal, a polite
  // kill): the signal's number, 0 when none. While it stands every key read
  // is Esc, so that each screen leaves as Esc leaves it and saves what it
  // holds; the main menu then ends the program.
  virtual int endRequested() { return 0; }
  // The program ends normally with this code; the screen has its last picture.
  virtual void finish(const Screen& /*screen*/, int /*exitCode*/) {}
};
