#pragma once
// The 80 x 25 screen the program draws into: code page 852 bytes with PC
// attributes (bits 0-3 text colour, 4-6 background, 7 blink) and the cursor.
// A terminal backend shows it; nothing draws to a terminal directly.

#include <array>
#include <cstdint>

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Screen {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  std::array<Cell, kColumns * kRows> cells{};
  int cursorColumn = 1;  // 1-based screen position
  int cursorRow = 1;
  bool cursorHidden = false;

  // 1-based; callers keep inside 1..80, 1..25.
  Cell& at(int column, int row) { return cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))]; }
  const Cell& at(int column, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }
  static constexpr bool Contains(int column, int row) {
    return column >= 1 && column <= kColumns && row >= 1 && row <= kRows;
  }
};
