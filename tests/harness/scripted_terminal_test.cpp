/*
 * Checks the terminal that plays a key script to the program in place of a real keyboard and
 * screen. Most tests push a script, then call the console functions the program uses and look at
 * the keys, screens and log lines that result. Snap and idle steps take effect only when the
 * program looks at or waits for the keyboard, so the order of writes, polls and reads matters in
 * each test. Time is virtual, so delays and tones only move a counter. The last test checks
 * calendar dates and uses no terminal.
 */
#include "harness/scripted_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/reset_state.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

class ScriptedTerminalTest : public ScreenTest {};

TEST_F(ScriptedTerminalTest, SnapIsTakenWhenTheProgramNextLooksForAKey) {
  std::ostringstream screens;
  terminal().setScreenOutput(&screens);
  // The snap is due when the second key is asked for, so it shows the first two cells but not the
  // Z written after that.
  PushKeys("\"a\" snap \"b\"");
  WriteScreenCell(1, 1, 0x07, 'X');
  EXPECT_EQ(ReadKeyCode(), 'a');
  WriteScreenCell(2, 1, 0x07, 0x01);  // a control byte shows as its PC glyph
  EXPECT_EQ(ReadKeyCode(), 'b');
  WriteScreenCell(3, 1, 0x07, 'Z');

  ASSERT_EQ(terminal().snapshots().size(), 1u);
  // Five bytes: one for X, three for the glyph in UTF-8 and one for the blank.
  EXPECT_EQ(terminal().snapshots()[0][0].substr(0, 5), "X\u263A ");
  std::string file = screens.str();
  EXPECT_EQ(file.rfind("--- snap 1\nX\u263A ", 0), 0u);
  // One heading line and 25 screen rows.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 26);
}

TEST_F(ScriptedTerminalTest, TheEndIsWrittenOnceWhicheverWayTheProgramLeaves) {
  std::ostringstream screens;
  terminal().setScreenOutput(&screens);
  terminal().finish(ConsoleScreen(), 0);
  // Restoring after the finish, even twice, must not add a second end block.
  terminal().restore();
  terminal().restore();
  std::string file = screens.str();
  EXPECT_EQ(file.rfind("--- end\n", 0), 0u);
  EXPECT_EQ(file.find("---", 1), std::string::npos);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 26);
}

TEST_F(ScriptedTerminalTest, DelaysAndTonesRunOnTheVirtualClockAndAreLogged) {
  std::ostringstream log;
  terminal().setLogOutput(&log);
  SetActiveWindow(1, 1, 80, 25);
  // Row 25 is where the delay's log line finds the text it quotes.
  GotoXY(1, 25);
  WriteText(" Čakajte"_cp);
  DelayMs(400);
  SoundTone(500, 3);
  ActiveTerminal().noteChildProcess("command /C del filter.ind");
  // 400 ms of delay and 3 ms of tone; noting a child process takes no time.
  EXPECT_EQ(terminal().clockMs(), 403);
  EXPECT_EQ(log.str(), "@0 delay 400 |  Čakajte\n@400 beep 500 Hz 3 ms\n@403 child command /C del filter.ind\n");
}

TEST_F(ScriptedTerminalTest, KeyWaitingWhileTheScriptHasKeysAndFlushLosesNone) {
  EXPECT_FALSE(KeyWaiting());
  PushKeys("snap F8");
  // A flush would drop keys typed ahead on a real keyboard; here F8 must survive it, or scripts
  // would lose keys.
  FlushKeyboard();
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(terminal().snapshots().size(), 1u);  // looking at the keyboard takes the snap
  EXPECT_EQ(ReadKeyCode(), 0);
  // F8 is an extended key: 0 first, then 58 + 8 = 66.
  EXPECT_EQ(ReadKeyCode(), 66);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_THROW(ReadKeyCode(), KeysRanOut);
  EXPECT_THROW(WaitUntilKeyWaiting(), KeysRanOut);
}

// Work that polls the keyboard between idle and the next wait sees no key,
// however often it looks or flushes; the keys after it go to the next wait.
TEST_F(ScriptedTerminalTest, AfterIdleNoKeyWaitsUntilTheProgramWaitsForOne) {
  PushKeys("\"a\" idle snap Esc idle");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 'a');
  // Polling and flushing do not use up the idle; only a read or a wait for a key ends it.
  for (int poll = 0; poll < 3; ++poll) {
    EXPECT_FALSE(KeyWaiting());
    FlushKeyboard();
  }
  EXPECT_TRUE(terminal().snapshots().empty());  // the snap after idle waits for the wait
  EXPECT_EQ(ReadKeyCode(), 27);
  EXPECT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_THROW(WaitUntilKeyWaiting(), KeysRanOut);  // a trailing idle is no key
}

TEST_F(ScriptedTerminalTest, WaitingUntilAKeyWaitsEndsTheIdle) {
  PushKeys("idle F8");
  EXPECT_FALSE(KeyWaiting());
  // Ends the idle but leaves F8 to be read.
  WaitUntilKeyWaiting();
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_EQ(ReadKeyCode(), 66);
}

TEST_F(ScriptedTerminalTest, CtrlTravelsWithTheKey) {
  PushKeys("C-d \"d\" C-Left");
  EXPECT_EQ(ReadKeyCode(), 4);
  EXPECT_TRUE(CtrlKeyDown());
  EXPECT_EQ(ReadKeyCode(), 'd');
  EXPECT_FALSE(CtrlKeyDown());
  EXPECT_EQ(ReadKeyCode(), 0);
  // The flag holds for both halves of an extended key, the 0 and the scan code.
  EXPECT_TRUE(CtrlKeyDown());
  EXPECT_EQ(ReadKeyCode(), 115);
  EXPECT_TRUE(CtrlKeyDown());
}

// The headless driver does not record: a long run writes its screens and
// log lines to their files and keeps none of them.
TEST(ScriptedTerminalAlone, WithoutRecordingWritesItsFilesAndKeepsNothing) {
  // Built directly and not through the fixture, so recording is never switched on.
  ScriptedTerminal terminal;
  std::ostringstream screens, log;
  terminal.setScreenOutput(&screens);
  terminal.setLogOutput(&log);
  terminal.addSteps(ParseKeyScript("snap").steps);
  for (int i = 0; i < 1000; ++i) {
    terminal.delay(1);
    terminal.tone(500, 1);
    terminal.noteChildProcess("del x");
  }
  // No key follows the snap, so the answer is false.
  EXPECT_FALSE(terminal.keyWaiting());  // takes the snap
  terminal.finish(ConsoleScreen(), 0);
  const std::string lines = log.str();
  // 1000 rounds of three log lines each.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3000);
  EXPECT_NE(screens.str().find("--- snap 1\n"), std::string::npos);
  EXPECT_NE(screens.str().find("--- end\n"), std::string::npos);
  EXPECT_TRUE(terminal.log().empty());
  EXPECT_TRUE(terminal.snapshots().empty());
  EXPECT_TRUE(terminal.delays().empty());
}

TEST(SystemDateTest, WeekdayComesFromTheDate) {
  struct Case {
    int y, m, d, weekday;
  };
  // Weekdays count from 0 for Sunday. 2000 is a leap year because it divides by 400, so 29
  // February is valid.
  for (const Case& c : {Case{1995, 3, 6, 1}, Case{2003, 1, 5, 0}, Case{2000, 2, 29, 2}, Case{1999, 12, 31, 5}}) {
    auto date = MakeSystemDate(c.y, c.m, c.d);
    ASSERT_TRUE(date) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(date->weekday, c.weekday) << c.y << "-" << c.m << "-" << c.d;
  }
  // 1995 is no leap year, so its February has 28 days.
  EXPECT_FALSE(MakeSystemDate(1995, 2, 29));
  EXPECT_FALSE(MakeSystemDate(1995, 13, 1));
  EXPECT_FALSE(MakeSystemDate(1995, 4, 31));
  EXPECT_FALSE(MakeSystemDate(0, 1, 1));
}

}  // namespace
