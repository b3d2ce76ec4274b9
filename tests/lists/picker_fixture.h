#pragma once
// A working directory of its own, the scripted terminal and the default
// colours of the pickers, for the code-list and place picker tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings_record.h"
#include "formats/fixed_record_file.h"
#include "formats/length_prefixed_text.h"
#include "formats/little_endian.h"
#include "lists/code_list_picker.h"
#include "lists/list_text.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "support/screen_text.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

class PickerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetActiveWindow(1, 1, 80, 25);
    Settings.POMEST = 7, Settings.FOMEST = 15, Settings.PNMEST = 7, Settings.FNMEST = 15;
    Settings.PVMEST = 4, Settings.FVMEST = 0;
  }

  static std::string Bytes(const std::string& name) { return ReadFile(name); }
  static void WriteBytes(const std::string& name, const std::string& bytes) { WriteFile(name, bytes); }

  // Screen text in UTF-8, columns x..x+width-1 of screen row y.
  static std::string ScreenText(int x, int y, int width) { return ScreenRowText(ConsoleScreen(), y, x, x + width - 1); }
  static std::string ScreenRow(int y) { return ScreenText(1, y, 80); }

  // Whether a message was on row 25 while the program waited or delayed.
  // (The recorded lines have their trailing blanks removed.)
  bool Shown(const std::string& message) {
    std::string utf8 = TrimRight(message);
    for (const auto& d : terminal().delays())
      if (d.messageLine.find(utf8) != std::string::npos) return true;
    for (const std::string& m : terminal().messagesAtWaits())
      if (m.find(utf8) != std::string::npos) return true;
    return false;
  }

  ScratchFolder scratch;
};
