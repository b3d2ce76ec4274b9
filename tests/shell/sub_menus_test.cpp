// The four sub-menus reached from the main menu.
#include "shell/sub_menus.h"

#include <gtest/gtest.h>

#include "config/settings_record.h"
#include "lists/code_list_picker.h"
#include "shell/application.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "support/screen_text.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

class SubMenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Settings.POMEST = 7, Settings.FOMEST = 15, Settings.PNMEST = 7, Settings.FNMEST = 15;
    Settings.PVMEST = 4, Settings.FVMEST = 0;
  }
  // The main menu with these keys; the screens seen at each key are kept.
  void Run(const std::string& keys) {
    FreshTerminal();
    PushKeys(keys);
    DrawMainScreen();
    MainMenu();
  }
  const Screen& At(std::size_t key) { return terminal().screensAtKeys().at(key); }

  ScratchFolder scratch;
};

struct MenuCase {
  const char* key;
  const char* legend;
  const char* title;
};

TEST_F(SubMenuTest, EachMenuShowsItsLegendAndBackdropInsideTheMainFrame) {
  const MenuCase cases[] = {
      {"F3", " ESC-Späť F2-Dealery F3-Merači F4-Montéri ", " Číselníky 12345 "},
      {"F4", " ESC-Späť F2/F5-Dealery F3/F6-Merači F4/F7-Montéri F8-Všetci ", " --- Mzdy sk+ "},
      {"F5", " ESC-Späť F2-Kumul_zostavy F3-Zostavy F4-FAX ", " Zostavy -| "},
      {"F7", " ESC-Späť F2-Archiv F3-Vrat archiv F4-Redefinicia ", " Diskove operacie"},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.key);
    Run(std::string(c.key) + " Esc Esc");
    const Screen& main = At(0);
    const Screen& menu = At(1);
    EXPECT_NE(ScreenRowText(menu, 2).find(c.legend), std::string::npos);
    EXPECT_NE(ScreenRowText(menu, 10, 6, 76).find(c.title), std::string::npos);
    EXPECT_EQ(menu.at(6, 10).attr, 0x17);  // light grey on blue
    EXPECT_EQ(ScreenRowText(menu, 3, 3, 79), std::string(77, ' '));  // the frame's inside around the backdrop
    EXPECT_NE(ScreenRowText(menu, 24).find("Evidencia zákaziek"), std::string::npos);
    EXPECT_EQ(ScreenRowText(menu, 1), ScreenRowText(main, 1));  // the main frame's top line stays
    EXPECT_EQ(menu.at(1, 10), main.at(1, 10));
    EXPECT_EQ(menu.at(2, 2).ch, 218);
    EXPECT_EQ(menu.at(80, 24).ch, 217);
    // Esc went straight back to the main menu, which drew itself again.
    EXPECT_EQ(ScreenRowText(At(2), 2), ScreenRowText(main, 2));
    EXPECT_EQ(terminal().keysLeft(), 0u);
  }
}

TEST_F(SubMenuTest, OtherKeysRedrawOrAreIgnored) {
  // F9, F10 and arrows redraw; a letter changes nothing.
  Run("F4 F9 Up \"x\" F10 Down Esc Esc");
  for (std::size_t k = 2; k <= 6; ++k) EXPECT_TRUE(At(k).cells == At(1).cells) << k;
  EXPECT_EQ(terminal().keysLeft(), 0u);
}

TEST_F(SubMenuTest, EscLeavesWithoutTheExitQuestion) {
  ConfirmExit = true;
  Run("F7 Esc \"x\" Esc \"a\"");
  EXPECT_EQ(TrimRight(ScreenRowText(At(2), 25)), "");
  EXPECT_NE(ScreenRowText(At(4), 25).find("Skonciť program A/.."), std::string::npos);
  EXPECT_EQ(terminal().keysLeft(), 0u);
}

TEST_F(SubMenuTest, CodeListKeysOpenTheThreeLists) {
  Run("F3 F2 \"Novak\" Enter Esc F3 Esc F4 Esc Esc Esc");
  EXPECT_NE(ScreenRowText(At(2), 2).find(" Dealeri    ───── Priezvisko ─────"), std::string::npos);
  EXPECT_NE(ScreenRowText(At(10), 2).find(" Merači     ───── Priezvisko ─────"), std::string::npos);
  EXPECT_NE(ScreenRowText(At(12), 2).find(" Montážnici ───── Priezvisko ─────"), std::string::npos);
  EXPECT_EQ(ReadFile("dealer").size(), 36u);
  EXPECT_TRUE(std::filesystem::exists("merac"));
  EXPECT_TRUE(std::filesystem::exists("montaz"));
  EXPECT_EQ(cp852::ToUtf8(CodeListNameText()), std::string(32, ' '));  // left on the empty line
  // After each list the code-list menu is drawn again.
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(ScreenRowText(At(13), y), ScreenRowText(At(1), y)) << y;
  EXPECT_EQ(terminal().keysLeft(), 0u);
}

TEST_F(SubMenuTest, F1OpensTheHelp) {
  WriteFile("help.dat", cp852::FromUtf8("@  0\r\nHLAVNÉ MENU\r\n@\r\n"));
  Run("F5 F1 Esc Esc Esc");
  EXPECT_NE(ScreenRowText(At(2), 3).find(" Help programu LAMELIO "), std::string::npos);
  EXPECT_TRUE(At(3).cells == At(1).cells);
}

}  // namespace
