#pragma once
// The scripted terminal: the program runs on it in tests and under the
// headless driver. Keys come from a key script, the clock is virtual (a delay
// is recorded, not slept), tones and child processes are recorded, the date
// can be fixed, and the screen can be read back.
//
// A key is typed only when the program asks for one, so KeyWaiting is true
// while the script has keys left and discarding waiting keys loses none of
// them. A `snap` step is taken the first time the program looks at the
// keyboard after the keys before it. An `idle` step hides the keys after it
// from KeyWaiting until the program next waits for a key.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/key_script.h"
#include "terminal/terminal.h"

// One screen as 25 rows of 80 characters in UTF-8 (the glyph of every cell).
using ScreenText = std::array<std::string, Screen::kRows>;
ScreenText ScreenAsUtf8(const Screen& screen);
std::string ScreenRowUtf8(const Screen& screen, int row);

class ScriptedTerminal final : public Terminal {
 public:
  ScriptedTerminal();

  void addSteps(const std::vector<ScriptStep>& steps);
  std::size_t keysLeft() const;

  // The snapshots go here as they are taken: "--- snap N" (or "--- end")
  // and the 25 rows. The log gets one line per delay, tone and child process.
  // Neither is kept in memory unless recording is on: a long run under the
  // headless driver would otherwise hold every line of it.
  void setScreenOutput(std::ostream* out) { screenOut_ = out; }
  void setLogOutput(std::ostream* out) { logOut_ = out; }
  void setDate(const SystemDate& date) { date_ = date; }
  // What happens when the program waits for a key and the script has none
  // left; by default the end screen is written and the process exits with 125.
  void setOnKeysRanOut(std::function<void()> handler) { onKeysRanOut_ = std::move(handler); }

  // What the user saw, kept once recording is on (for tests): the screen
  // just before each key was read, the message line (row 25, trailing blanks
  // dropped) at each wait for a key that does not take it, each delay with
  // the message line at that moment, the snapshots and the log lines.
  struct Delay {
    int milliseconds;
    std::string messageLine;
  };
  void setRecording(bool on) { recording_ = on; }
  const std::vector<Screen>& screensAtKeys() const { return screensAtKeys_; }
  const std::vector<std::string>& messagesAtWaits() const { return messagesAtWaits_; }
  const std::vector<Delay>& delays() const { return delays_; }

  long long clockMs() const { return clockMs_; }
  const std::vector<ScreenText>& snapshots() const { return snapshots_; }
  const std::vector<std::string>& log() const { return log_; }
  bool endWritten() const { return endWritten_; }

  void present(const Screen& screen) override;
  Key waitKey(const Screen& screen) override;
  void awaitKey(const Screen& screen) override;
  bool keyWaiting() override;
  bool showsScreenAtNextLook() const override;
  void discardKeys() override {}
  void delay(int milliseconds) override;
  void tone(int hertz, int milliseconds) override;
  SystemDate today() override { return date_; }
  void noteChildProcess(std::string_view commandLine) override;
  int endRequested() override { return endRequested_; }
  void restore() override;
  void finish(const Screen& screen, int exitCode) override;

  static constexpr int kKeysRanOutExitCode = 125;

 private:
  void takeSnaps(const Screen& screen);
  bool idleAhead() const;
  void waitForKey(const Screen& screen);
  void writeSnapshot(const Screen& screen, const std::string& heading);
  void writeEnd(const Screen& screen);
  void addLog(const std::string& line);

  std::deque<ScriptStep> steps_;
  const Screen* lastScreen_;
  SystemDate date_;
  long long clockMs_ = 0;
  int snapCount_ = 0;
  int endRequested_ = 0;  // the signal of a `hangup` or `terminate` taken
  bool endWritten_ = false;
  std::ostream* screenOut_ = nullptr;
  std::ostream* logOut_ = nullptr;
  std::function<void()> onKeysRanOut_;
  std::vector<ScreenText> snapshots_;
  std::vector<std::string> log_;
  bool recording_ = false;
  std::vector<Screen> screensAtKeys_;
  std::vector<std::string> messagesAtWaits_;
  std::vector<Delay> delays_;
};

// The date of the given day, its weekday computed; nothing for a day that
// does not exist.
std::optional<SystemDate> MakeSystemDate(int year, int month, int day);
// The host's local date.
SystemDate HostToday();
