#pragma once
// A terminal for in-process tests: keys come from a short key script, the
// screen stays in ConsoleScreen, delays and tones are only counted.
// Running out of keys gives Esc, so a loop under test always ends.

#include <cstdint>
#include <deque>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/console.h"
#include "platform/cp852.h"
#include "platform/terminal.h"

class KeyFeedTerminal final : public Terminal {
 public:
  // Tokens: "text" (typed), Enter Esc Tab Bksp Space, F1..F10, Up Down Left
  // Right Home End PgUp PgDn Ins Del, C-a..C-z, a single character (typed),
  // and KEY*N repeats.
  explicit KeyFeedTerminal(const std::string& script = "") { Add(script); }

  void Add(const std::string& script) {
    std::size_t pos = 0;
    while (pos < script.size()) {
      if (script[pos] == ' ') {
        ++pos;
      } else if (script[pos] == '"') {
        std::size_t end = script.find('"', pos + 1);
        std::string bytes = cp852::FromUtf8(script.substr(pos + 1, end - pos - 1));
        for (char c : bytes) keys_.push_back(Key{static_cast<std::uint8_t>(c), 0, false});
        pos = end + 1;
      } else {
        std::size_t end = script.find(' ', pos);
        if (end == std::string::npos) end = script.size();
        AddToken(script.substr(pos, end - pos));
        pos = end;
      }
    }
  }

  std::size_t keysLeft() const { return keys_.size(); }
  int delays = 0;
  int tones = 0;

  void present(const Screen&) override {}
  Key waitKey(const Screen&) override {
    if (keys_.empty()) return Key{27, 0, false};
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void awaitKey(const Screen&) override {}
  bool keyWaiting() override { return !keys_.empty(); }
  void discardKeys() override {}
  void delay(int) override { ++delays; }
  void tone(int, int) override { ++tones; }
  SystemDate today() override { return {1995, 3, 1, 3}; }
  void restore() override {}

 private:
  void AddToken(std::string token) {
    int repeat = 1;
    if (auto star = token.find('*'); star != std::string::npos) {
      repeat = std::stoi(token.substr(star + 1));
      token = token.substr(0, star);
    }
    Key key = Parse(token);
    for (int n = 0; n < repeat; ++n) keys_.push_back(key);
  }

  static Key Parse(const std::string& t) {
    struct Named {
      const char* name;
      Key key;
    };
    static const Named kNames[] = {
        {"Enter", {13, 0, false}}, {"Esc", {27, 0, false}},  {"Tab", {9, 0, false}},   {"Bksp", {8, 0, false}},
        {"Space", {32, 0, false}}, {"Up", {0, 72, false}},   {"Down", {0, 80, false}}, {"Left", {0, 75, false}},
        {"Right", {0, 77, false}}, {"Home", {0, 71, false}}, {"End", {0, 79, false}},  {"PgUp", {0, 73, false}},
        {"PgDn", {0, 81, false}},  {"Ins", {0, 82, false}},  {"Del", {0, 83, false}},
    };
    for (const Named& n : kNames)
      if (t == n.name) return n.key;
    if (t.size() == 1) return Key{static_cast<std::uint8_t>(t[0]), 0, false};
    if (t.size() >= 2 && t[0] == 'F') return Key{0, static_cast<std::uint8_t>(58 + std::stoi(t.substr(1))), false};
    if (t.size() == 3 && t[0] == 'C' && t[1] == '-') return Key{static_cast<std::uint8_t>(t[2] - 'a' + 1), 0, true};
    throw std::invalid_argument("unknown key " + t);
  }

  std::deque<Key> keys_;
};
