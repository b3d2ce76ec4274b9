// Every room that keeps state has a reset, void Reset<Name>State(), declared
// in its header; the tests' reset hub (support/reset_state.cpp) must call
// each of them, or a test would see what an earlier one left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first group of every match of pattern, line by line.
std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    for (auto it = std::sregex_iterator(line.begin(), line.end(), pattern); it != std::sregex_iterator(); ++it)
      names.insert((*it)[1].str());
  return names;
}

// The resets declared in the headers under src that the hub does not call,
// one "header: name" each.
std::set<std::string> ResetsTheHubMisses(const fs::path& src, const fs::path& hub) {
  static const std::regex kDeclared(R"(^\s*void\s+(Reset\w+State)\s*\(\s*\)\s*;)");
  static const std::regex kCalled(R"(\b(Reset\w+State)\s*\(\s*\)\s*;)");
  const std::set<std::string> called = Matches(Text(hub), kCalled);
  std::set<std::string> missed;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (entry.path().extension() != ".h") continue;
    for (const std::string& name : Matches(Text(entry.path()), kDeclared))
      if (!called.count(name)) missed.insert(fs::relative(entry.path(), src).generic_string() + ": " + name);
  }
  return missed;
}

TEST(ResetHub, CallsTheResetOfEveryRoom) {
  const fs::path root = LAMELIO_SOURCE_DIR;
  ASSERT_TRUE(fs::is_regular_file(root / "tests/support/reset_state.cpp"));
  EXPECT_EQ(ResetsTheHubMisses(root / "src", root / "tests/support/reset_state.cpp"), std::set<std::string>{});
}

TEST(ResetHub, AResetTheHubDoesNotCallIsNamedWithItsHeader) {
  ScratchFolder folder;
  const fs::path src = folder.work() / "src";
  fs::create_directories(src / "lists");
  fs::create_directories(src / "table");
  WriteFile(src / "lists/a.h",
            "#pragma once\nvoid ResetPickerState();\n  void ResetOtherState();\nvoid Resetting();\n");
  WriteFile(src / "table/b.h", "void ResetTableState();\n");
  WriteFile(src / "table/b.cpp", "void ResetLeftOutState();\n");  // a source file declares no room's reset
  WriteFile(folder.work() / "hub.cpp", "void Hub() {\n  ResetTableState();\n  // ResetPicker is not a call\n}\n");
  EXPECT_EQ(ResetsTheHubMisses(src, folder.work() / "hub.cpp"),
            (std::set<std::string>{"lists/a.h: ResetOtherState", "lists/a.h: ResetPickerState"}));
}

}  // namespace
