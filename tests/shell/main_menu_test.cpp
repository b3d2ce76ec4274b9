// The main loop in process: what an extended key and a plain key do to a
// screen that something else has drawn on.
#include <gtest/gtest.h>

#include "config/settings_record.h"
#include "shell/application.h"
#include "support/reset_state.h"
#include "terminal/console.h"
#include "text/shared_texts.h"
#include "ui/window.h"

namespace {

class MainMenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    DrawMainScreen();
    clean_ = ScreenAsUtf8(ConsoleScreen());
    SetActiveWindow(1, 1, 80, 25);
    WriteScreenCell(40, 12, 0x4F, 'Q');
    WriteScreenCell(2, 2, 0x4F, 'Q');
    scribbled_ = ScreenAsUtf8(ConsoleScreen());
  }
  ScreenText clean_, scribbled_;
};

TEST_F(MainMenuTest, AnExtendedKeyRedrawsTheMainScreen) {
  PushKeys("F9 snap Esc");
  MainMenu();
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_EQ(terminal().snapshots()[0], clean_);
  EXPECT_EQ(CurrentWindow.x1, 5);  // the backdrop's inset, as after every redraw
  EXPECT_EQ(CurrentWindow.y2, 22);
}

TEST_F(MainMenuTest, APlainKeyIsIgnoredAndEveryPassTurnsTheTickOn) {
  PushKeys("\"x\" Enter Space snap Esc");
  MessageBeepOn = false;
  MainMenu();
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_EQ(terminal().snapshots()[0], scribbled_);
  EXPECT_TRUE(MessageBeepOn);
  EXPECT_EQ(terminal().keysLeft(), 0u);
}

TEST_F(MainMenuTest, TheExitQuestionTakesOnlyAForYes) {
  ConfirmExit = true;
  PushKeys("Esc snap \"x\" snap Esc Enter Esc \"A\"");
  MainMenu();
  ASSERT_EQ(terminal().snapshots().size(), 2u);
  EXPECT_EQ(terminal().snapshots()[0][24], " Skonciť program A/.." + std::string(59, ' '));
  EXPECT_EQ(terminal().snapshots()[1][24], std::string(80, ' '));  // "x" stays and clears the line
  EXPECT_EQ(terminal().keysLeft(), 0u);                           // Enter stayed too; "A" ended
}

// The question stands alone on its line, also over a longer message left
// standing there (a failed write of the combined wage statement).
TEST_F(MainMenuTest, TheExitQuestionCoversALongerMessage) {
  ConfirmExit = true;
  ShowMessage(shared_text::kDiskWriteError, message_mode::kStand);
  PushKeys("Esc snap \"a\"");
  MainMenu();
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_EQ(terminal().snapshots()[0][24], " Skonciť program A/.." + std::string(59, ' '));
}

TEST_F(MainMenuTest, AFunctionKeyAsTheAnswerStaysAndItsScanCodeIsIgnored) {
  ConfirmExit = true;
  PushKeys("Esc F9 snap Esc \"a\"");
  MainMenu();
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  ScreenText expected = scribbled_;  // the scan code redraws nothing
  expected[24] = std::string(80, ' ');
  EXPECT_EQ(terminal().snapshots()[0], expected);
  EXPECT_EQ(terminal().keysLeft(), 0u);
}

}  // namespace
