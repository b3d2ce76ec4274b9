// The program for people: the application on the real terminal.
//   lamelio [FOLDER]    the firm's folder; the working directory when none
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "command_line.h"
#include "files/dos_path.h"
#include "files/folder_lock.h"
#include "shell/application.h"
#include "terminal/console.h"
#include "terminal/ncurses_terminal.h"
#include "ui/window.h"

namespace {

constexpr ProgramUsage kProgram = {
    "lamelio", "[FOLDER]",
    "The order register of a blinds firm, on a terminal of at least 80 x 25.\n"
    "FOLDER is the firm's folder with its tables (the working directory when none is given);\n"
    "lamelio-demo FOLDER makes a demo installation to try it on.\n"
    "  -h, --help     show this help and end\n"
    "  -V, --version  show the version and end\n"
    "Exit code: 0 at a normal end, 1 when FOLDER cannot be used or the program cannot start,\n"
    "2 for a mistake on the command line; a runtime error ends it with the DOS error number.\n"};

// A folder named on the command line is a firm's only when it holds the
// settings (in any letter case); without them the program could only end,
// with 0, after taking the terminal, and a launcher's window would close
// before the reason could be read.
bool HoldsSettings() {
  std::error_code ec;
  const std::optional<std::filesystem::path> settings = ResolveDosName("option.dbf");
  return settings && std::filesystem::is_regular_file(*settings, ec);
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (std::optional<int> answered = AnswerStandardOption(kProgram, argument)) return *answered;
    if (argument.starts_with('-')) return UsageError(kProgram, "unknown option " + argument);
    if (folder) return UsageError(kProgram, "one folder only");
    folder = argv[i];
  }
  if (folder && !EnterFolder(kProgram.name, folder)) return exit_code::kNoFolder;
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
  if (folder && !HoldsSettings()) {
    std::fprintf(stderr, "lamelio: %s: no option.dbf, not a Lamelio folder (lamelio-demo FOLDER makes a demo)\n",
                 folder);
    return exit_code::kNoFolder;
  }
  static NcursesTerminal terminal;
  InstallTerminal(&terminal);
  ReportThroughTheScreen();
  RunLamelio();
}
