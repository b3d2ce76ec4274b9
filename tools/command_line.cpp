#include "command_line.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool StandardOutputWritten(const char* name) {
  static bool failed = false;  // said once: the stream stays failed
  if (!failed && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  if (!failed) std::fprintf(stderr, "%s: standard output: %s\n", name, std::strerror(errno));
  failed = true;
  return false;
}

namespace {

int Answered(const char* name) { return StandardOutputWritten(name) ? exit_code::kDone : exit_code::kNotAnswered; }

}  // namespace

std::optional<int> AnswerStandardOption(const ProgramUsage& program, const std::string& argument) {
  if (argument == "--help" || argument == "-h") {
    std::printf("usage: %s %s\n%s", program.name, program.usage, program.help);
    return Answered(program.name);
  }
  if (argument == "--version" || argument == "-V") {
    std::printf("%s\n", VersionLine(program.name).c_str());
    return Answered(program.name);
  }
  return std::nullopt;
}

// LAMELIO_VERSION comes from the build (CMakeLists.txt: git describe, or the
// project's version where there is no git checkout).
std::string VersionLine(const char* name) { return std::string(name) + " " + LAMELIO_VERSION; }

int UsageError(const ProgramUsage& program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nusage: %s %s\n", program.name, problem.c_str(), program.name, program.usage);
  return exit_code::kUsage;
}

bool EnterFolder(const char* name, const std::string& folder) {
  // chdir alone would accept a folder that can be entered but not listed,
  // and the program would then find none of its files there.
  DIR* listing = nullptr;
  if (chdir(folder.c_str()) != 0 || (listing = opendir(".")) == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", name, folder.c_str(), std::strerror(errno));
    return false;
  }
  closedir(listing);
  return true;
}
