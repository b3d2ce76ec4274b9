// A small program on the real terminal backend for the terminal tests: it
// shows one line, writes to standard error while the screen is up, waits
// for a key, shows it on row 3 (a Ctrl+letter as "Ctrl+H") and then ends the
// way its argument names.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "terminal/console.h"
#include "terminal/fatal.h"
#include "terminal/ncurses_terminal.h"
#include "text/cp852.h"

int main(int argc, char** argv) {
  const char* ending = argc > 1 ? argv[1] : "normal";
  static NcursesTerminal terminal;
  InstallTerminal(&terminal);
  ShortString text = "Skúška terminálu: stlač kláves"_cp;
  for (std::size_t i = 0; i < text.size(); ++i) ConsoleScreen().at(static_cast<int>(i) + 1, 1) = Cell{text[i], 0x1E};
  std::fputs("a line written to standard error meanwhile\n", stderr);
  std::uint8_t key = ReadKeyCode();
  // A polite kill or a closed terminal ends the probe as it ends the program.
  if (int signal = EndRequested()) EndWithMessage("", 128 + signal);
  if (std::strcmp(ending, "crash") == 0) std::raise(SIGSEGV);
  if (std::strcmp(ending, "fatal") == 0) RuntimeError(5);
  if (std::strcmp(ending, "throw") == 0) throw 42;
  std::string shown(1, static_cast<char>(key == 0 ? 'X' : key));
  if (CtrlHeldForLastKey() && key >= 1 && key <= 26) shown = "Ctrl+" + std::string(1, static_cast<char>('A' + key - 1));
  for (std::size_t i = 0; i < shown.size(); ++i)
    ConsoleScreen().at(static_cast<int>(i) + 1, 3) = Cell{static_cast<std::uint8_t>(shown[i]), 0x07};
  EndProgram(0);
}
