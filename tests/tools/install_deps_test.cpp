// What ./run.sh and ./test.sh install: the program's packages, and the
// test-only ones for the tests alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string kSource = LAMELIO_SOURCE_DIR;

// Runs the installer with --list and gathers the names it prints, one to a line. The set makes
// order and repeats irrelevant to the callers. A pipe that did not open gives an empty set.
std::set<std::string> Packages(const std::string& options) {
  std::string command = "'" + kSource + "/tools/install-deps.sh' --list " + options;
  FILE* pipe = popen(command.c_str(), "r");
  std::set<std::string> names;
  char line[256];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    names.insert(name);
  }
  // An EXPECT, since an ASSERT cannot leave a function that returns a value; the null test keeps
  // pclose off a pipe that never opened.
  EXPECT_TRUE(pipe != nullptr && pclose(pipe) == 0) << command;
  return names;
}

// The line of the script that runs the installer.
std::string InstallerLine(const std::string& script) {
  // A script that cannot be opened yields no lines, so the empty result at the end fails the
  // caller's comparison.
  std::ifstream in(kSource + "/" + script);
  for (std::string line; std::getline(in, line);)
    if (line.find("install-deps.sh") != std::string::npos && !line.starts_with("#")) return line;
  return "";
}

TEST(InstallDeps, RunInstallsWhatTheProgramNeedsAndTestsAlsoTheirOwn) {
  std::set<std::string> program = Packages(""), all = Packages("--tests");
  for (const char* needed : {"cmake", "g++", "libncurses-dev", "libpango1.0-dev", "libcairo2-dev", "fonts-dejavu-core", "python3-dbf",
                             "cups-client"})
    EXPECT_TRUE(program.count(needed)) << needed;
  for (const char* testOnly : {"libgtest-dev", "googletest", "libbenchmark-dev", "python3-dbfread", "tmux", "unzip", "zip",
                               "fp-compiler", "lintian", "desktop-file-utils", "dpkg-dev", "groff-base"}) {
    EXPECT_FALSE(program.count(testOnly)) << testOnly;
    EXPECT_TRUE(all.count(testOnly)) << testOnly;
  }
  // The --tests list has to hold the program's packages too, not just the extras.
  for (const std::string& p : program) EXPECT_TRUE(all.count(p)) << p;

  // The whole line is compared, so an option added to the call or lost from it fails here.
  EXPECT_EQ(InstallerLine("run.sh"), "tools/install-deps.sh");
  EXPECT_EQ(InstallerLine("test.sh"), "tools/install-deps.sh --tests");
}

}  // namespace
