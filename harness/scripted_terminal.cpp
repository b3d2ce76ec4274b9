/*
 * Plays a queue of script steps to the program in place of a keyboard, and records what it shows,
 * waits for and sounds. Both polling and waiting go through takeSnaps, which clears the snaps and
 * end requests at the front of the queue; waitForKey also clears idle steps, and waitKey alone
 * takes a key off. The last screen seen is kept for calls that are given none, such as keyWaiting
 * and delay. Time moves only when delay or tone adds to the clock.
 */
#include "harness/scripted_terminal.h"
#include "terminal/key_codes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "terminal/console.h"
#include "text/cp852.h"

std::string ScreenRowUtf8(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= Screen::kColumns; ++column)
    cp852::AppendUtf8(text, cp852::ScreenGlyph(screen.at(column, row).ch));
  return text;
}

ScreenText ScreenAsUtf8(const Screen& screen) {
  ScreenText rows;
  for (int row = 1; row <= Screen::kRows; ++row) rows[static_cast<std::size_t>(row - 1)] = ScreenRowUtf8(screen, row);
  return rows;
}

std::optional<SystemDate> MakeSystemDate(int year, int month, int day) {
  using namespace std::chrono;
  year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                      std::chrono::day{static_cast<unsigned>(day)}};
  // ok() refuses a day the month lacks, such as 29 February 2023, so a weekday is computed only
  // for real dates.
  if (year < 1 || year > 9999 || month < 1 || day < 1 || !date.ok()) return std::nullopt;
  weekday wd{sys_days{date}};
  return SystemDate{year, month, day, static_cast<int>(wd.c_encoding())};
}

SystemDate HostToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return SystemDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

// Starting on the console's screen gives keyWaiting and delay one to read even before the first
// present.
ScriptedTerminal::ScriptedTerminal() : lastScreen_(&ConsoleScreen()), date_(HostToday()) {
  onKeysRanOut_ = [this] {
    writeEnd(*lastScreen_);
    std::fflush(stdout);
    std::exit(kKeysRanOutExitCode);
  };
}

void ScriptedTerminal::addSteps(const std::vector<ScriptStep>& steps) { steps_.insert(steps_.end(), steps.begin(), steps.end()); }

std::size_t ScriptedTerminal::keysLeft() const {
  std::size_t n = 0;
  for (const auto& s : steps_) n += s.kind == ScriptStep::Kind::Key;
  return n;
}

// Keeps the address, not a copy: the screen must outlive its use here, and later reads see what it
// holds by then.
void ScriptedTerminal::present(const Screen& screen) { lastScreen_ = &screen; }

// An end request is noted at the same look, as a signal is when it comes.
void ScriptedTerminal::takeSnaps(const Screen& screen) {
  lastScreen_ = &screen;
  for (;;) {
    if (!steps_.empty() && steps_.front().kind == ScriptStep::Kind::Snap) {
      writeSnapshot(screen, "--- snap " + std::to_string(++snapCount_));
    } else if (!steps_.empty() && steps_.front().kind == ScriptStep::Kind::EndRequest) {
      // The first request wins; a later one is taken off the queue but leaves the signal as it
      // was.
      if (endRequested_ == 0) endRequested_ = steps_.front().signal;
    } else {
      return;
    }
    steps_.pop_front();
  }
}

bool ScriptedTerminal::idleAhead() const { return !steps_.empty() && steps_.front().kind == ScriptStep::Kind::Idle; }

// Waiting for a key ends every idle step before it.
void ScriptedTerminal::waitForKey(const Screen& screen) {
  takeSnaps(screen);
  // With "idle snap F1" queued, the idle step goes, the snap is taken and the loop stops at F1. An
  // end request stops it too, since from then on waitKey answers without the queue.
  while (idleAhead() && endRequested_ == 0) {
    steps_.pop_front();
    takeSnaps(screen);
  }
  if (steps_.empty() && endRequested_ == 0) onKeysRanOut_();
}

namespace {

std::string MessageLineText(const Screen& screen) {
  std::string text = ScreenRowUtf8(screen, Screen::kRows);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

Key ScriptedTerminal::waitKey(const Screen& screen) {
  if (recording_) screensAtKeys_.push_back(screen);
  waitForKey(screen);
  // After an end request every key is Esc; without keys, a handler did not end the run.
  if (endRequested_ != 0 || steps_.empty()) return Key{kKeyEsc, 0, false};
  Key key = steps_.front().key;
  steps_.pop_front();
  return key;
}

// Leaves the key in the queue for the next waitKey, but the idle steps before it are gone, so
// keyWaiting now reports it.
void ScriptedTerminal::awaitKey(const Screen& screen) {
  if (recording_) messagesAtWaits_.push_back(MessageLineText(screen));
  waitForKey(screen);
}

bool ScriptedTerminal::keyWaiting() {
  takeSnaps(*lastScreen_);
  return endRequested_ != 0 || (!steps_.empty() && !idleAhead());
}

// A snap is taken at the next look.
bool ScriptedTerminal::showsScreenAtNextLook() const {
  return !steps_.empty() && steps_.front().kind == ScriptStep::Kind::Snap;
}

void ScriptedTerminal::delay(int milliseconds) {
  if (recording_) delays_.push_back({milliseconds, MessageLineText(*lastScreen_)});
  // Logged before the clock moves, so the stamp is the start: a delay of 500 at 0 is logged as @0,
  // and what follows as @500.
  addLog("delay " + std::to_string(milliseconds) + " | " + ScreenRowUtf8(*lastScreen_, Screen::kRows));
  if (milliseconds > 0) clockMs_ += milliseconds;
}

void ScriptedTerminal::tone(int hertz, int milliseconds) {
  addLog("beep " + std::to_string(hertz) + " Hz " + std::to_string(milliseconds) + " ms");
  if (milliseconds > 0) clockMs_ += milliseconds;
}

void ScriptedTerminal::noteChildProcess(std::string_view commandLine) { addLog("child " + std::string(commandLine)); }

void ScriptedTerminal::restore() { writeEnd(ConsoleScreen()); }

void ScriptedTerminal::finish(const Screen& screen, int /*exitCode*/) { writeEnd(screen); }

void ScriptedTerminal::writeEnd(const Screen& screen) {
  // The default ran-out handler, restore and finish all end here; the first call writes the end
  // screen and later ones do nothing.
  if (endWritten_) return;
  endWritten_ = true;
  writeSnapshot(screen, "--- end");
}

void ScriptedTerminal::writeSnapshot(const Screen& screen, const std::string& heading) {
  ScreenText rows = ScreenAsUtf8(screen);
  if (recording_) snapshots_.push_back(rows);
  if (!screenOut_) return;
  *screenOut_ << heading << '\n';
  for (const auto& row : rows) *screenOut_ << row << '\n';
  screenOut_->flush();
}

void ScriptedTerminal::addLog(const std::string& line) {
  std::string stamped = "@" + std::to_string(clockMs_) + " " + line;
  // A row of blanks ends the line where its text ends.
  while (!stamped.empty() && stamped.back() == ' ') stamped.pop_back();
  if (recording_) log_.push_back(stamped);
  if (logOut_) *logOut_ << stamped << '\n' << std::flush;
}
