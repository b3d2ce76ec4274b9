#pragma once
// What every program of the system answers on its command line before its
// own work: --help and --version (both without a terminal), a usage line
// for a mistake, and the folder to work in.

#include <optional>
#include <string>

namespace exit_code {
inline constexpr int kDone = 0;
inline constexpr int kNoFolder = 1;     // the folder named cannot be entered or read
inline constexpr int kNotAnswered = 1;  // the answer to --help or --version could not be written
inline constexpr int kUsage = 2;        // a mistake on the command line
}  // namespace exit_code

// The text a program prints for --help and for a mistake.
struct ProgramUsage {
  const char* name;   // "lamelio"
  const char* usage;  // the synopsis after "usage: NAME "
  const char* help;   // what follows the usage line under --help
};

// For --help (-h) and --version (-V): prints the answer to stdout and gives
// the exit code 0, or kNotAnswered with the cause on stderr when the answer
// could not be written; for any other argument nothing.
std::optional<int> AnswerStandardOption(const ProgramUsage& program, const std::string& argument);

// Whether everything printed so far reached standard output; when not (a
// full disk, a closed pipe), says why on stderr as "NAME: standard output:
// cause": what did not reach its reader is no success.
bool StandardOutputWritten(const char* name);

// "lamelio 4.1+123.gabc1234": the name and the version the build was made from.
std::string VersionLine(const char* name);

// Prints "NAME: problem" and the usage line to stderr; gives exit code 2.
int UsageError(const ProgramUsage& program, const std::string& problem);

// Makes folder the working directory, and checks that its files can be
// listed; on failure prints "NAME: FOLDER: cause" to stderr and gives false.
bool EnterFolder(const char* name, const std::string& folder);
