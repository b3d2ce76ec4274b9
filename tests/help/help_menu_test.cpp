// F1 in the main menu opens the help at chapter 0; leaving it redraws the menu.
#include <gtest/gtest.h>

#include "fakes/recording_terminal.h"
#include "support/scratch_folder.h"
#include "platform/console.h"
#include "platform/cp852.h"
#include "config/settings_record.h"
#include "shell/application.h"
#include "ui/window.h"

namespace {

TEST(HelpFromMainMenuTest, F1ShowsChapterZeroAndEscReturnsToTheMenu) {
  ResetConsoleState();
  ResetWindowState();
  ResetSettingsState();
  Settings.PNHELP = 0, Settings.FNHELP = 15, Settings.PVHELP = 7, Settings.FVHELP = 14;
  ScratchFolder dir;
  WriteFile(dir.work() / "help.dat", cp852::FromUtf8("@  0\r\nHLAVNÉ MENU\r\n@  1\r\nZÁKAZKY\r\n@\r\n"));
  RecordingTerminal terminal("F1 PgDn Esc Esc");
  InstallTerminal(&terminal);
  DrawMainScreen();
  MainMenu();
  InstallTerminal(nullptr);

  ASSERT_EQ(terminal.screensAtKeys.size(), 4u);
  const Screen& help = terminal.screensAtKeys[1];
  EXPECT_NE(ScreenRowText(help, 3).find(" Help programu LAMELIO "), std::string::npos);
  EXPECT_EQ(TrimRight(ScreenRowText(help, 4, 4, 75)), "Strana 0");
  EXPECT_EQ(TrimRight(ScreenRowText(help, 6, 4, 75)), "  HLAVNÉ MENU");
  EXPECT_EQ(TrimRight(ScreenRowText(terminal.screensAtKeys[2], 6, 4, 75)), "  ZÁKAZKY");
  EXPECT_EQ(ScreenRowText(terminal.screensAtKeys[3], 1), ScreenRowText(terminal.screensAtKeys[0], 1))
      << "the main screen is back";
  EXPECT_EQ(ScreenRowText(terminal.screensAtKeys[3], 10), ScreenRowText(terminal.screensAtKeys[0], 10));
  ResetSettingsState();
}

}  // namespace
