#include "shell/application.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "config/settings_record.h"
#include "disk/file_swap.h"
#include "files/folder_lock.h"
#include "help/help.h"
#include "orders/order_register.h"
#include "process/shell_command.h"
#include "settings/settings_table.h"
#include "shell/sub_menus.h"
#include "table/record_access.h"
#include "terminal/console.h"
#include "terminal/fatal.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

// The function of an extended key of the main menu, if it has one.
void StartMainFunction(std::uint8_t scanCode) {
  switch (scanCode) {
    case kScanF1:  // help, chapter 0
      ShowHelp(0);
      break;
    case kScanF2:  // order register
      OrderRegister();
      break;
    case kScanF3:  // code lists
      CodeListMenu();
      break;
    case kScanF4:  // wages
      WagesMenu();
      break;
    case kScanF5:  // reports
      ReportsMenu();
      break;
    case kScanF6:  // settings
      EditSettings();
      break;
    case kScanF7:  // disk operations
      DiskMenu();
      break;
    default: break;
  }
}

}  // namespace

void DrawMainScreen() {
  SetColors(colour::kBlue, colour::kYellow);
  SetActiveWindow(1, 1, 80, 25);
  DrawFrame(1, 1, 80, 24, " F1-Help F2-Zakázka F3-Číselníky F4-Mzdy F5-Zostavy F6-Option F7-Disk_op "_cp,
            CreditText(), 1);
  FillBackdrop(" Lamelio evidencia "_cp);
}

void MainMenu() {
  std::uint8_t key = 0;
  while (key != kKeyEsc && !EndRequested()) {
    MessageBeepOn = true;
    key = ReadKeyCode();
    if (key == 0) {
      StartMainFunction(ReadKeyCode());
      MakeWritesDurable();
      DrawMainScreen();
      key = 10;  // no scan code counts as Esc
    }
    if (ConfirmExit && key == kKeyEsc && !EndRequested()) {
      ShowMessage("Skonciť program A/.."_cp, message_mode::kStand);
      std::uint8_t answer = ReadKeyCode();
      key = (answer == 'A' || answer == 'a') ? kKeyEsc : ' ';
      ShowMessage(ShortString(), message_mode::kClear);
    }
  }
}

[[noreturn]] void RunLamelio() {
  // Another program on this folder: nothing is drawn, read or written.
  if (!LockWorkingFolder()) {
    std::error_code ec;
    EndWithMessage(FolderInUseText(std::filesystem::current_path(ec)), 1);
  }
  // 1. The screen is the whole window. The printer needs no opening here:
  //    printing opens the device of the map each time.
  SetActiveWindow(1, 1, 80, 25);
  // 2. A black screen.
  SetColors(colour::kBlack, colour::kWhite);
  ClearWindow();
  // 3. Blue background, yellow text.
  SetColors(colour::kBlue, colour::kYellow);
  // 4. The main screen.
  DrawMainScreen();
  // 5. The settings; a missing option.dbf ends the program here.
  LoadSettings();
  // A redefinition or a restore cut off by a kill or a power cut is finished
  // or undone before anything reads the files.
  CompletePendingFileSwapOrReport();
  // 6.-7. The interpreter reads the blinds file and the orders table through.
  RunShellCommand("type zaluzie.dat > nul"_cp);
  RunShellCommand("type "_cp + Settings.ZALU_FOR + ".dbf >nul"_cp);
  // 8. The orders table's record order is built afresh at its first opening.
  if (FileExists(Settings.ZALU_FOR + ".ind"_cp, 0)) RunShellCommand("del "_cp + Settings.ZALU_FOR + ".ind"_cp);
  // 9. A filter never survives a restart.
  if (FileExists("filter.ind"_cp, 0)) RunShellCommand("del filter.ind"_cp);
  // 10. The main loop.
  MainMenu();
  // Asked to end from outside: what the screens held is saved; no banner.
  if (int signal = EndRequested()) EndWithMessage("", 128 + signal);

  SetActiveWindow(1, 1, 80, 25);
  ShowExitBanner("   Lamelio 4.1"_cp, "1995"_cp);
  EndProgram(0);
}
