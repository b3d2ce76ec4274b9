#pragma once
// The help: one chapter of help.dat at a time in a frame, paged with
// PgUp/PgDn, left with Enter, Esc or the space bar.

#include <cstdint>

// Shows the chapter (0..999) in the help colours of the settings and lets the
// user page; the frame stays on the screen after return, for the caller to
// redraw.
void ShowHelp(std::int16_t chapter);
