#pragma once
// A terminal for the benchmarks: it draws nothing, waits for nothing, and
// answers each key wait with the next of its keys, then with Esc; no key
// is ever waiting during a run.

#include <cstdint>
#include <deque>

#include "terminal/terminal.h"

class BenchTerminal final : public Terminal {
 public:
  std::deque<std::uint8_t> keys;
  void present(const Screen&) override {}
  Key waitKey(const Screen&) override {
    if (keys.empty()) return Key{27, 0, false};
    Key k{keys.front(), 0, false};
    keys.pop_front();
    return k;
  }
  void awaitKey(const Screen&) override {}
  bool keyWaiting() override { return false; }
  void discardKeys() override {}
  void delay(int) override {}
  void tone(int, int) override {}
  SystemDate today() override { return {1995, 3, 14, 2}; }
  void restore() override {}
};
