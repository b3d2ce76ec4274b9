#pragma once
// The help: one chapter of help.dat at a time in a frame, paged with
// PgUp/PgDn, left with Enter, Esc or the space bar.

#include <cstdint>

// The colours of the help: text and frame background, and highlighted characters.
struct HelpColours {
  int textBackground = 0;
  int text = 15;
  int highlightBackground = 7;
  int highlight = 14;
};

// Shows the chapter (0..999) and lets the user page; the frame stays on the
// screen after return, for the caller to redraw. The colours are the
// installation's help colours (their defaults until the settings are read).
void ShowHelp(std::int16_t chapter);
void ShowHelp(std::int16_t chapter, const HelpColours& colours);
