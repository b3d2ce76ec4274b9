#pragma once
// A working directory of its own, the key-feed terminal and the default
// colours of the pickers, for the code-list and place picker tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/key_feed_terminal.h"
#include "orders/code_list_picker.h"
#include "orders/fixed_record_file.h"
#include "platform/console.h"
#include "platform/cp852.h"
#include "settings/settings_record.h"
#include "ui/window.h"

// The key-feed terminal that also keeps every message shown: the text of
// row 25 whenever the program delays or waits for a key.
class MessageRecordingTerminal final : public Terminal {
 public:
  void Add(const std::string& script) { keys_.Add(script); }
  std::size_t keysLeft() const { return keys_.keysLeft(); }
  int delays() const { return keys_.delays; }
  std::vector<std::string> messages;

  void present(const Screen& s) override { keys_.present(s); }
  // The screen as it was when each key was read.
  std::vector<Screen> screens;
  Key waitKey(const Screen& s) override {
    screens.push_back(s);
    return keys_.waitKey(s);
  }
  void awaitKey(const Screen& s) override {
    Note();
    keys_.awaitKey(s);
  }
  bool keyWaiting() override { return keys_.keyWaiting(); }
  void discardKeys() override { keys_.discardKeys(); }
  void delay(int ms) override {
    Note();
    keys_.delay(ms);
  }
  void tone(int hertz, int ms) override { keys_.tone(hertz, ms); }
  SystemDate today() override { return keys_.today(); }
  void restore() override {}

  bool Shown(const std::string& utf8) const {
    for (const std::string& m : messages)
      if (m.find(utf8) != std::string::npos) return true;
    return false;
  }

 private:
  void Note() {
    std::string row;
    for (int x = 1; x <= 80; ++x) row += static_cast<char>(ConsoleScreen.at(x, 25).ch);
    messages.push_back(cp852::ToUtf8(row));
  }
  KeyFeedTerminal keys_;
};

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsoleState();
    ResetWindowState();
    ResetSettingsState();
    ResetCodeListPickerState();
    InstallTerminal(&terminal);
    SetActiveWindow(1, 1, 80, 25);
    Settings.POMEST = 7, Settings.FOMEST = 15, Settings.PNMEST = 7, Settings.FNMEST = 15;
    Settings.PVMEST = 4, Settings.FVMEST = 0;
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("lamelio-pickers-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
    InstallTerminal(nullptr);
  }

  static std::string Bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  // Screen text in UTF-8, columns x..x+width-1 of screen row y.
  static std::string ScreenText(int x, int y, int width) {
    std::string cp;
    for (int c = x; c < x + width; ++c) cp += static_cast<char>(ConsoleScreen.at(c, y).ch);
    return cp852::ToUtf8(cp);
  }
  static std::string ScreenRow(int y) { return ScreenText(1, y, 80); }

  MessageRecordingTerminal terminal;

 private:
  std::filesystem::path previous_, dir_;
};
