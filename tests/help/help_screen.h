#pragma once
// What the help window shows, for the help tests.

#include <string>
#include <vector>

#include "support/screen_text.h"
#include "terminal/screen.h"

// The 18 rows of the help window (screen rows 4..21, columns 4..75), trimmed,
// without the empty rows at the bottom.
inline std::vector<std::string> HelpRows(const Screen& s) {
  std::vector<std::string> rows;
  for (int row = 4; row <= 21; ++row) rows.push_back(TrimRight(ScreenRowText(s, row, 4, 75)));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}
