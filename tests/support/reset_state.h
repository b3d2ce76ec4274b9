#pragma once
// One call that puts every room's state back to a program's start, and the
// fixture of in-process screen tests on a fresh scripted terminal.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "harness/scripted_terminal.h"
#include "terminal/screen.h"

// Resets every room and installs a fresh scripted terminal.
ScriptedTerminal& ResetAllState();
// Resets every room and leaves no terminal, reporter or line writer: the
// work runs as it does with no screen, and its outcome is all there is.
void ResetAllStateWithoutAScreen();
// Installs a fresh scripted terminal and leaves the rooms as they are: no
// keys, the date Monday 6 March 1995, recording on (what the user saw is
// kept), and running out of keys throws KeysRanOut.
ScriptedTerminal& InstallFreshTerminal();

// Thrown when an in-process test's program waits for a key and has none.
struct KeysRanOut {};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ScriptedTerminal& terminal() { return *terminal_; }
  // A new terminal in place of the current one, for a test that runs the
  // program more than once; the rooms keep their state.
  ScriptedTerminal& FreshTerminal() { return *(terminal_ = &InstallFreshTerminal()); }
  // Appends keys in the key script syntax; a bad script fails the test.
  void PushKeys(std::string_view script);

  // Screen positions are 1-based columns and rows of the whole screen.
  std::string Row(int row) const;                              // 80 characters, UTF-8
  std::string Text(int column, int row, int length) const;    // length cells from there
  const Cell& At(int column, int row) const;

 private:
  ScriptedTerminal* terminal_ = nullptr;
};
