// F1 in the main menu opens the help at chapter 0; leaving it redraws the menu.
#include <gtest/gtest.h>

#include "config/settings_record.h"
#include "shell/application.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "support/screen_text.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

class HelpFromMainMenuTest : public ScreenTest {};

TEST_F(HelpFromMainMenuTest, F1ShowsChapterZeroAndEscReturnsToTheMenu) {
  Settings.PNHELP = 0, Settings.FNHELP = 15, Settings.PVHELP = 7, Settings.FVHELP = 14;
  ScratchFolder dir;
  WriteFile(dir.work() / "help.dat", cp852::FromUtf8("@  0\r\nHLAVNÉ MENU\r\n@  1\r\nZÁKAZKY\r\n@\r\n"));
  // The menu takes F1, the help takes PgDn and the first Esc, and the menu takes the second Esc. A
  // screen is kept at each key, so 0 and 3 show the menu, 1 and 2 the help.
  PushKeys("F1 PgDn Esc Esc");
  DrawMainScreen();
  MainMenu();
  const std::vector<Screen>& screens = terminal().screensAtKeys();

  ASSERT_EQ(screens.size(), 4u);
  const Screen& help = screens[1];
  EXPECT_NE(ScreenRowText(help, 3).find(" Help programu LAMELIO "), std::string::npos);
  EXPECT_EQ(TrimRight(ScreenRowText(help, 4, 4, 75)), "Strana 0");
  // The page number is on row 4 and row 5 is empty, so the text starts on row 6.
  EXPECT_EQ(TrimRight(ScreenRowText(help, 6, 4, 75)), "  HLAVNÉ MENU");
  EXPECT_EQ(TrimRight(ScreenRowText(screens[2], 6, 4, 75)), "  ZÁKAZKY");
  EXPECT_EQ(ScreenRowText(screens[3], 1), ScreenRowText(screens[0], 1))
      << "the main screen is back";
  // Row 10 lies under the help window, so it matches only if the menu was drawn again.
  EXPECT_EQ(ScreenRowText(screens[3], 10), ScreenRowText(screens[0], 10));
}

}  // namespace
