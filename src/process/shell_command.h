#pragma once
// Shell commands and file tests. The program leaves copying, deleting and
// folder making to the command interpreter named by COMSPEC (without one, the
// project's own lamelio-cmd beside the program), started with "/C" and the
// command line as its two arguments, never through a shell.

#include <cstdint>
#include <filesystem>

#include "text/short_string.h"

// The DOS error number of the last attempt to start a program or of the last
// directory search; 0 = success.
extern std::uint16_t LastOsError;

// The interpreter's output is appended to this file in the working directory;
// the file is left only when there was something to keep.
inline constexpr const char* kShellLogFile = "lamelio-cmd.log";

// Runs commandLine through the interpreter and waits for it. When the
// interpreter cannot be started, " Chyba N " waits on the message line for a
// key (left for the caller). What the command itself reports is not examined.
void RunShellCommand(const ShortString& commandLine);

// The interpreter that RunShellCommand starts.
std::filesystem::path ShellInterpreter();

// True when name is a normal file: not a folder, not hidden (a name that
// begins with a dot), not a device; with mode 1 it must also have content.
bool FileExists(const ShortString& name, std::int16_t mode);

void ResetShellCommandState();
