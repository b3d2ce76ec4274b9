#pragma once
// A key-script terminal that also keeps what the user saw: the screen at
// every key read, the message line at every wait for a key, and every delay
// with the message line at that moment.

#include <string>
#include <utility>
#include <vector>

#include "fakes/key_feed_terminal.h"
#include "platform/console.h"
#include "platform/cp852.h"
#include "platform/terminal.h"

// Screen text in UTF-8: columns x1..x2 of a row.
inline std::string ScreenRowText(const Screen& s, int row, int x1 = 1, int x2 = Screen::kColumns) {
  std::string bytes;
  for (int x = x1; x <= x2; ++x) bytes += static_cast<char>(s.at(x, row).ch);
  return cp852::ToUtf8(bytes);
}

// The text with its trailing blanks removed.
inline std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class RecordingTerminal final : public Terminal {
 public:
  explicit RecordingTerminal(const std::string& script = "") : keys_(script) {}

  struct Delay {
    int milliseconds;
    std::string messageLine;
  };

  std::vector<Screen> screensAtKeys;       // the screen just before each key was read
  std::vector<std::string> messagesAtWaits;  // row 25 at each wait for a key
  std::vector<Delay> delays;

  std::size_t keysLeft() const { return keys_.keysLeft(); }
  void Add(const std::string& script) { keys_.Add(script); }

  void present(const Screen&) override {}
  Key waitKey(const Screen& s) override {
    screensAtKeys.push_back(s);
    return keys_.waitKey(s);
  }
  void awaitKey(const Screen& s) override { messagesAtWaits.push_back(TrimRight(ScreenRowText(s, 25))); }
  bool keyWaiting() override { return keys_.keyWaiting(); }
  void discardKeys() override {}
  void delay(int milliseconds) override {
    delays.push_back({milliseconds, TrimRight(ScreenRowText(ConsoleScreen, 25))});
  }
  void tone(int, int) override {}
  SystemDate today() override { return keys_.today(); }
  void restore() override {}

 private:
  KeyFeedTerminal keys_;
};
