/*
 * Ends the program through std::exit, after giving the terminal back and flushing stdout, and maps
 * errno values to DOS error numbers. A message is printed only after the restore, so that it lands
 * on the user's ordinary screen.
 */
#include "terminal/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminal/console.h"

[[noreturn]] void EndWithMessage(std::string_view utf8Line, int exitCode) {
  ActiveTerminal().restore();
  if (!utf8Line.empty()) {
    std::string line(utf8Line);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  std::fflush(stdout);
  std::exit(exitCode);
}

[[noreturn]] void RuntimeError(int dosError) {
  EndWithMessage("Runtime error " + std::to_string(dosError), dosError);
}

[[noreturn]] void EndProgram(int exitCode) {
  // Must come before restore: the ncurses backend's finish returns at once when the terminal is
  // already given back, and the last screen would be lost.
  ActiveTerminal().finish(ConsoleScreen(), exitCode);
  ActiveTerminal().restore();
  std::fflush(stdout);
  std::exit(exitCode);
}

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return dos_error::kFileNotFound;
    case ENOTDIR: return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE: return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return dos_error::kAccessDenied;
    case ENOMEM: return dos_error::kNotEnoughMemory;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return dos_error::kDiskWrite;
    // An errno not listed, such as EIO, becomes 100.
    default: return dos_error::kDiskRead;
  }
}
