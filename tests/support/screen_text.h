#pragma once
// Screen text for the tests that read cells back: the bytes as UTF-8, with
// control bytes kept as controls (unlike the glyphs the scripted terminal's
// snapshots show).

#include <string>

#include "terminal/screen.h"
#include "text/cp852.h"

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
