/*
 * Runs the second-level menus that MainMenu opens. Each menu function passes its legend, title and
 * a switch over scan codes to one shared loop, which reads keys, calls the switch and redraws. Esc
 * ends the loop, and control returns to MainMenu, which calls MakeWritesDurable and draws the main
 * screen again.
 */
#include "shell/sub_menus.h"

#include <cstdint>

#include "config/settings_record.h"
#include "disk/archive.h"
#include "disk/redefine.h"
#include "help/help.h"
#include "lists/code_list_picker.h"
#include "reports/fax_orders.h"
#include "reports/template_report.h"
#include "reports/wages.h"
#include "terminal/console.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

// Uses whatever colours and window are current, so the caller sets both first; the first drawing
// relies on those left by the main screen.
void DrawSubMenu(const ShortString& legend, const ShortString& title) {
  DrawFrame(2, 2, 80, 24, legend, CreditText(), 1);
  FillBackdrop(title);
}

// The loop every sub-menu shares: a plain key other than Esc is ignored; an
// extended key runs its action (if any) and the menu is drawn again.
template <typename Action>
void RunSubMenu(const ShortString& legend, const ShortString& title, Action action) {
  DrawSubMenu(legend, title);
  for (;;) {
    // Set before each wait for a key, so a value left by an action does not last.
    MessageBeepOn = true;
    std::uint8_t key = ReadKeyCode();
    if (key == kKeyEsc) return;
    // An extended key arrives as 0 and then its scan code; the second read is made only after a 0,
    // or it would swallow the next key.
    if (key != 0) continue;
    action(ReadKeyCode());
    // An action may leave its own colours and window behind.
    SetColors(colour::kBlue, colour::kYellow);
    SetActiveWindow(1, 1, 80, 25);
    DrawSubMenu(legend, title);
  }
}

void MaintainCodeList(const ShortString& title, const ShortString& fileName) {
  CodeListPicker(title, fileName, CodeListSecondText(), CodeListNameText(), false, 0, 0);
}

}  // namespace

void CodeListMenu() {
  RunSubMenu(" ESC-Späť F2-Dealery F3-Merači F4-Montéri "_cp, " Číselníky 12345 "_cp, [](std::uint8_t code) {
    switch (code) {
      case kScanF1: ShowHelp(0); break;
      // Titles are padded to ten characters, the length of "Montážnici".
      case kScanF2: MaintainCodeList("Dealeri   "_cp, "dealer"_cp); break;
      case kScanF3: MaintainCodeList("Merači    "_cp, "merac"_cp); break;
      case kScanF4: MaintainCodeList("Montážnici"_cp, "montaz"_cp); break;
      default: break;
    }
  });
}

void WagesMenu() {
  RunSubMenu(" ESC-Späť F2/F5-Dealery F3/F6-Merači F4/F7-Montéri F8-Všetci "_cp, " --- Mzdy sk+ "_cp,
             [](std::uint8_t code) {
               switch (code) {
                 case kScanF1: ShowHelp(0); break;
                 // F2 to F4 pass 0 and F5 to F7 pass 1 for the same three names: F3 and F6 both
                 // take "merac".
                 case kScanF2: RunWageStatement("dealer"_cp, 0); break;
                 case kScanF3: RunWageStatement("merac"_cp, 0); break;
                 case kScanF4: RunWageStatement("montaz"_cp, 0); break;
                 case kScanF5: RunWageStatement("dealer"_cp, 1); break;
                 case kScanF6: RunWageStatement("merac"_cp, 1); break;
                 case kScanF7: RunWageStatement("montaz"_cp, 1); break;
                 case kScanF8: RunCombinedWageStatement(); break;
                 default: break;
               }
             });
}

void ReportsMenu() {
  RunSubMenu(" ESC-Späť F2-Kumul_zostavy F3-Zostavy F4-FAX "_cp, " Zostavy -| "_cp, [](std::uint8_t code) {
    switch (code) {
      case kScanF1: ShowHelp(0); break;
      // Settings is read when the key is pressed, so the current values apply.
      case kScanF2: RunTemplateReport(Settings.KUMU_FOR, "Finančné zostavy."_cp); break;
      case kScanF3: RunTemplateReport(Settings.ZOST_FOR, "Plán montáží."_cp); break;
      case kScanF4: RunFaxOrders(0, Settings.FAX_TYP); break;
      default: break;
    }
  });
}

void DiskMenu() {
  RunSubMenu(" ESC-Späť F2-Archiv F3-Vrat archiv F4-Redefinicia "_cp, " Diskove operacie"_cp, [](std::uint8_t code) {
    switch (code) {
      case kScanF1: ShowHelp(0); break;
      case kScanF2: ArchiveOrRestore(1); break;
      case kScanF3: ArchiveOrRestore(2); break;
      case kScanF4: RedefineDatabase(); break;
      default: break;
    }
  });
}
