// The help text of the demo installation: built by tools/demo/help.sh into
// code page 852, readable chapter by chapter in the help window.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "formats/convert.h"
#include "help/help.h"
#include "process/process.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "support/screen_text.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

// A line end at the close of the text adds no empty line, so the last entry is the closing "@"
// itself.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Characters on screen: UTF-8 code points less the highlight marks.
std::size_t ShownWidth(const std::string& utf8) {
  // Decoding moves the position past each character, so the loop needs no step of its own and "Ž"
  // counts as one.
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (cp852::DecodeUtf8(utf8, pos) != U'^') ++width;
  }
  return width;
}

class HelpTextTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    source = ReadFile(std::filesystem::path(LAMELIO_SOURCE_DIR) / "data" / "help.txt");
    // Builds help.dat in the scratch folder with the real script, so these tests need bash. A
    // failed assertion here keeps the test body from running on a file that was not made.
    ProcessResult made = RunProcess(
        {"bash", std::string(LAMELIO_SOURCE_DIR) + "/tools/demo/help.sh", std::string(LAMELIO_SOURCE_DIR) + "/data",
         dir.work().string()});
    ASSERT_EQ(made.startError, 0);
    ASSERT_EQ(made.exitCode, 0);
    helpDat = ReadFile(dir.work() / "help.dat");
  }
  ScratchFolder dir;
  std::string source, helpDat;
};

TEST_F(HelpTextTest, IsCodePage852WithCrLfAndAgreesWithIconv) {
  std::string crlf;
  for (const std::string& line : SplitLines(source)) crlf += line + "\r\n";
  EXPECT_EQ(helpDat, cp852::FromUtf8(crlf));
  // This works only while the help text itself has no question mark; one added to the source would
  // fail the check.
  EXPECT_EQ(helpDat.find('?'), std::string::npos) << "no character fell out of the code page";
  EXPECT_EQ(cp852::ToUtf8(helpDat), crlf);
}

TEST_F(HelpTextTest, ChaptersRunFromZeroEachFitsTheWindowAndTheFileEndsWithAtSign) {
  std::vector<std::string> lines = SplitLines(source);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "@");
  // The next chapter number due, and the lines seen so far in the current chapter, whose number is
  // therefore one lower.
  int expected = 0, inChapter = 0;
  // Stops before the closing "@", which has no number.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with("@")) {
      // The number is padded to three places, as the help looks it up: "@  0", "@ 12".
      EXPECT_EQ(line, "@" + LongToText(expected, 3).str()) << "line " << i + 1;
      ++expected, inChapter = 0;
      continue;
    }
    // 15 lines of at most 70 characters fill the window without scrolling.
    EXPECT_LE(++inChapter, 15) << "chapter " << expected - 1;
    // With the two blanks of indent, 70 characters fill the 72 columns exactly. Carets are not
    // counted because the window hides them.
    EXPECT_LE(ShownWidth(line), 70u) << line;
    // A caret highlights the next character, so before a blank it would mark no letter.
    EXPECT_EQ(line.find("^ "), std::string::npos) << "a mark before a blank: " << line;
  }
  EXPECT_GE(expected, 13) << "the main menu, the sub-menus and the functions";
}

TEST_F(HelpTextTest, PgDnWalksThroughEveryChapterInTheHelpWindow) {
  std::vector<std::string> lines = SplitLines(source);
  std::vector<std::string> titles;
  // The title is the line after each header. That line exists because the loop ends before the
  // last one.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].starts_with("@")) titles.push_back(lines[i + 1]);
  const int chapters = static_cast<int>(titles.size());

  // One PgDn for each chapter: with 13 chapters, 12 of them reach chapter 12 and the 13th goes
  // past the end.
  PushKeys("PgDn*" + std::to_string(chapters) + " Esc");
  ShowHelp(0);
  // One screen for each PgDn and one for the Esc.
  ASSERT_EQ(terminal().screensAtKeys().size(), static_cast<std::size_t>(chapters + 1));
  for (int k = 0; k < chapters; ++k) {
    const Screen& s = terminal().screensAtKeys()[static_cast<std::size_t>(k)];
    EXPECT_EQ(TrimRight(ScreenRowText(s, 4, 4, 75)), "Strana " + std::to_string(k));
    std::string title = titles[static_cast<std::size_t>(k)];
    // The window hides the carets, so they are taken out of the title before comparing.
    std::erase(title, '^');
    EXPECT_EQ(TrimRight(ScreenRowText(s, 6, 4, 75)), "  " + title);
  }
  EXPECT_EQ(terminal().delays().size(), 1u) << "only the step past the last chapter misses";
}

}  // namespace
