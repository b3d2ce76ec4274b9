// The code-list menu and its lists through the headless driver.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/scenario.h"

namespace {

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, so
// the callers' size checks catch it.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CodeListMenu, AddsADealerAndReturnsThroughBothMenus) {
  Scenario scenario;
  // The five screens in order: the code-list menu, the list after the entry, after Up, the menu
  // again, the main menu.
  ScenarioRun run = scenario.Run(
      "F3 snap F2 \"Nováková\" Enter snap Up snap Esc snap Esc snap Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 5u);
  EXPECT_NE(run.snaps[0][1].find(" ESC-Späť F2-Dealery F3-Merači F4-Montéri "), std::string::npos);
  EXPECT_NE(run.snaps[1][1].find(" Dealeri    ───── Priezvisko ─────"), std::string::npos);
  // rfind with position 0 tests the start of the row only. The name's 8 letters and 24 blanks fill
  // a field of 32, and 6 more blanks reach the frame.
  EXPECT_EQ(run.snaps[1][2].rfind("││ │   1-Nováková" + std::string(24 + 6, ' ') + "│", 0), 0u) << run.snaps[1][2];
  EXPECT_EQ(run.snaps[1][3].rfind("││ │   2-" + std::string(32 + 6, ' ') + "│", 0), 0u) << run.snaps[1][3];
  EXPECT_EQ(run.snaps[0], run.snaps[3]) << "the code-list menu is drawn again";
  EXPECT_NE(run.snaps[4][0].find(" F1-Help F2-Zakázka "), std::string::npos) << "back in the main menu";

  std::string file = FileBytes(scenario.dir() / "dealer");
  // One record: two bytes, a length byte, 32 characters of name and a last byte, 2 + 1 + 32 + 1 =
  // 36. Stopping here on another size keeps file[35] within the string.
  ASSERT_EQ(file.size(), 36u);
  // The explicit length 3 is needed, as the literal holds a zero byte. The stored length is 0x20 =
  // 32, the padded field and not the 8 letters typed.
  EXPECT_EQ(file.substr(0, 3), std::string("\x01\x00\x20", 3));
  EXPECT_EQ(file.substr(3, 8), "Nov\xA0kov\xA0");
  EXPECT_EQ(file[35], 0);
}

// From the order form, as a clerk meets it: Ctrl+W goes to the third
// installer, Enter opens the installers' list, and a text typed over a name
// renames the installer only when the question is answered "A".
TEST(CodeListPickerOnTheOrderForm, ARenameIsAskedFirst) {
  struct Case {
    const char* answer;
    const char* first;  // the first installer's name afterwards
  } cases[] = {{"Esc", "Baláž"}, {"\"n\"", "Baláž"}, {"\"A\"", "volat vopred"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Scenario scenario;
    // Built anew for each answer, so the rename made by "A" cannot reach another case.
    ASSERT_TRUE(MakeDemo(scenario.dir()));
    const std::string before = FileBytes(scenario.dir() / "montaz");
    ASSERT_EQ(before.substr(3, 5), "Bal\xA0\xA7");
    ScenarioRun run =
        scenario.Run(std::string("F2 C-w Enter Up*3 \"volat vopred\" Enter snap ") + c.answer + " Esc Esc Esc \"a\"");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.snaps.size(), 1u);
    EXPECT_NE(run.snaps[0][24].find("Zmeniť meno Baláž na volat vopred ? A/.."), std::string::npos) << run.snaps[0][24];
    const std::string after = FileBytes(scenario.dir() / "montaz");
    ASSERT_EQ(after.size(), before.size());
    // Through unsigned char, a length byte above 127 cannot turn negative and then into a huge
    // count.
    const std::string name = after.substr(3, static_cast<unsigned char>(after[2]));
    // The file holds CP852 and this source UTF-8, so the accented name is compared as bytes; the
    // other is plain ASCII, alike in both.
    EXPECT_EQ(name.substr(0, name.find_last_not_of(' ') + 1), c.first[0] == 'B' ? "Bal\xA0\xA7" : c.first);
    EXPECT_EQ(after.substr(36), before.substr(36)) << "the other installers are untouched";
  }
}

TEST(CodeListMenu, OtherMenusOnlyRedrawForNow) {
  Scenario scenario;
  ScenarioRun run = scenario.Run("F4 snap F9 snap Up snap Esc F5 snap F9 snap Esc F7 snap F9 snap Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 7u);
  // Screens 0 to 2 belong to F4, 3 and 4 to F5, 5 and 6 to F7; equal ones show that the key
  // between them changed nothing.
  EXPECT_EQ(run.snaps[0], run.snaps[1]);
  EXPECT_EQ(run.snaps[0], run.snaps[2]);
  EXPECT_EQ(run.snaps[3], run.snaps[4]);
  EXPECT_EQ(run.snaps[5], run.snaps[6]);
  EXPECT_NE(run.snaps[3][1].find(" ESC-Späť F2-Kumul_zostavy F3-Zostavy F4-FAX "), std::string::npos);
  EXPECT_NE(run.snaps[5][1].find(" ESC-Späť F2-Archiv F3-Vrat archiv F4-Redefinicia "), std::string::npos);
}

}  // namespace
