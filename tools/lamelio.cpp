// The program for people: the application on the real terminal.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/folder_lock.h"
#include "shell/application.h"
#include "terminal/console.h"
#include "terminal/ncurses_terminal.h"
#include "ui/window.h"

int main() {
  // A second program on the folder says so before it takes the terminal.
  if (!LockWorkingFolder()) {
    std::error_code ec;
    std::puts(FolderInUseText(std::filesystem::current_path(ec)).c_str());
    return 1;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("lamelio: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  static NcursesTerminal terminal;
  InstallTerminal(&terminal);
  ReportThroughTheScreen();
  RunLamelio();
}
