// The rule of rooms: each folder of src/ is one room, and a room includes
// only itself and the rooms below it in this order. A new room is added to
// the order at its floor; a folder missing from it fails the test. The
// harness (the top-level harness/) is the highest room: the program's rooms
// never include it, and it includes what it drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 18> kRooms = {
    "text",  "files", "terminal", "process",  "printing", "formats", "ui",    "config", "table",
    "lists", "forms", "orders",   "settings", "reports",  "disk",    "help",  "shell",  "harness"};

// The position counts from 0 at the bottom: "platform" is 0, "forms" 6, "reports" 9. An unknown
// name gives nullopt.
std::optional<std::size_t> Floor(std::string_view room) {
  auto at = std::find(kRooms.begin(), kRooms.end(), room);
  if (at == kRooms.end()) return std::nullopt;
  return static_cast<std::size_t>(at - kRooms.begin());
}

// One message per include under folder that runs upward or names no known
// room, as "file:line: ..." with the file relative to sourceRoot, whose
// first folder is the room.
std::vector<std::string> RoomRuleViolations(const fs::path& sourceRoot, const fs::path& folder) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"/]+)/[^"]*")");
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    fs::path relative = fs::relative(entry.path(), sourceRoot);
    std::string room = relative.begin()->string();
    std::string where = relative.generic_string();
    std::optional<std::size_t> own = Floor(room);
    if (!own || relative.begin() == std::prev(relative.end())) {
      found.push_back(where + ":1: the folder " + room + " is no room of the order");
      continue;
    }
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      std::string target = m[1].str();
      std::optional<std::size_t> floor = Floor(target);
      std::string at = where + ":" + std::to_string(number) + ": ";
      if (!floor) found.push_back(at + "includes " + target + "/, which is no room of the order");
      else if (*floor > *own) found.push_back(at + "room " + room + " includes " + target + "/, a room above it");
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> RoomRuleViolations(const fs::path& sourceRoot) {
  return RoomRuleViolations(sourceRoot, sourceRoot);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

TEST(RoomRule, EveryIncludeOfTheSourcesRunsDownward) {
  fs::path src = fs::path(LAMELIO_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src / "text")) << src;
  std::vector<std::string> violations = RoomRuleViolations(src);
  EXPECT_TRUE(violations.empty()) << Joined(violations);
}

TEST(RoomRule, TheHarnessIncludesOnlyRoomsAndNoRoomIncludesIt) {
  fs::path root = LAMELIO_SOURCE_DIR;
  ASSERT_TRUE(fs::is_regular_file(root / "harness/scripted_terminal.h")) << root;
  std::vector<std::string> violations = RoomRuleViolations(root, root / "harness");
  EXPECT_TRUE(violations.empty()) << Joined(violations);

  ScratchFolder folder;
  fs::path src = folder.work() / "src";
  fs::create_directories(src / "shell");
  WriteFile(src / "shell/a.cpp", "#include \"harness/key_script.h\"\n");
  EXPECT_EQ(RoomRuleViolations(src),
            (std::vector<std::string>{"shell/a.cpp:1: room shell includes harness/, a room above it"}));
}

// The harness is linked by the headless driver and the tests; the program
// and its installation check hold none of it.
TEST(RoomRule, TheProgramsHoldNoHarnessCode) {
  for (const std::string& program : {std::string(LAMELIO_PROGRAM), std::string(LAMELIO_TOOLS_DIR) + "/lamelio-check"}) {
    SCOPED_TRACE(program);
    std::FILE* pipe = popen(("nm -C '" + program + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string symbols;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) symbols.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << symbols.substr(0, 200);
    EXPECT_NE(symbols.find("OpenTable"), std::string::npos) << "nm read no symbols";
    for (const char* harness : {"ScriptedTerminal", "ParseKeyScript"})
      EXPECT_EQ(symbols.find(harness), std::string::npos) << harness;
  }
}

TEST(RoomRule, AnUpwardIncludeOrAnUnknownRoomIsNamedWithItsFileAndLine) {
  ScratchFolder folder;
  fs::path src = folder.work() / "src";
  fs::create_directories(src / "forms");
  fs::create_directories(src / "attic");
  WriteFile(src / "forms/a.cpp",
            "#include \"forms/a.h\"\n\n#include <vector>\n#include \"lists/list_window.h\"\n"
            "  #  include \"reports/viewer.h\"  // upward\n#include \"nowhere/x.h\"\n");
  WriteFile(src / "attic/b.h", "#pragma once\n");
  EXPECT_EQ(RoomRuleViolations(src),
            (std::vector<std::string>{"attic/b.h:1: the folder attic is no room of the order",
                                      "forms/a.cpp:5: room forms includes reports/, a room above it",
                                      "forms/a.cpp:6: includes nowhere/, which is no room of the order"}));
}

}  // namespace
