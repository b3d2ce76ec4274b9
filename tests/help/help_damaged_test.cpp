// Odd and damaged help files: each gives its page or the missing-chapter
// message, never a fault, and stays as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings_record.h"
#include "help/help.h"
#include "help/help_screen.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "terminal/console.h"
#include "ui/window.h"

namespace {

class HelpDamagedTest : public ScreenTest {
 protected:
  // The base set-up comes first, then the window is opened to the full screen.
  void SetUp() override {
    ScreenTest::SetUp();
    SetActiveWindow(1, 1, 80, 25);
  }
  ScratchFolder dir;
};

TEST_F(HelpDamagedTest, EachFileGivesItsPageOrTheMessage) {
  using Rows = std::vector<std::string>;
  // A missing chapter shows the message and then an empty page numbered one lower, so a missing
  // chapter 0 gives "Strana -1". The last line of a file is never shown, which is why "Last" and
  // the "Second" before Ctrl+Z are absent. The zero-byte case needs its length of 14, as a C
  // string would stop at the zero. Of the 100 KB line only 255 characters appear: 70 after the
  // indent, then 72, 72 and 41.
  struct Case {
    const char* what;
    std::string bytes;
    Rows firstPage;  // chapter 0 as shown
    bool message;    // the chapter was missing
  } cases[] = {
      {"empty", "", {"Strana -1"}, true},
      {"no header lines", "text\r\nmore\r\n", {"Strana -1"}, true},
      {"only header lines", "@\r\n@\r\n@\r\n", {"Strana -1"}, true},
      {"non-digits in the header", "@ab0\r\nA\r\n@\r\n", {"Strana -1"}, true},
      {"CR-only line ends", "@  0\rFirst\rSecond\r@\r", {"Strana 0", "", "  First", "  Second"}, false},
      {"LF-only line ends", "@  0\nFirst\n@\n", {"Strana 0", "", "  First"}, false},
      {"a chapter that never ends", "@  0\r\nFirst\r\nLast", {"Strana 0", "", "  First"}, false},
      {"Ctrl+Z ends the file", "@  0\r\nFirst\r\nSecond\r\n\x1A@  1\r\nX\r\n@\r\n", {"Strana 0", "", "  First"}, false},
      {"zero bytes in a line", std::string("@  0\r\nA\0B\r\n@\r\n", 14), {"Strana 0", "", std::string("  A\0B", 5)}, false},
      {"100 KB line",
       "@  0\r\n" + std::string(100000, 'x') + "\r\nNext\r\n@\r\n",
       {"Strana 0", "", "  " + std::string(70, 'x'), std::string(72, 'x'), std::string(72, 'x'), std::string(41, 'x'),
        "  Next"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.work() / "help.dat", c.bytes);
    // A fresh terminal for each run keeps the screens and delays of the two runs apart.
    ScriptedTerminal& opening = FreshTerminal();
    PushKeys("Esc");
    ShowHelp(0);
    ASSERT_EQ(opening.screensAtKeys().size(), 1u);
    Rows first = HelpRows(opening.screensAtKeys()[0]);
    EXPECT_EQ(first, c.firstPage);
    // A delay is recorded only when the message was shown.
    EXPECT_EQ(!opening.delays().empty(), c.message);
    // Paging on past the end and back.
    ScriptedTerminal& paging = FreshTerminal();
    // Seven keys, so seven screens, even though some pages are missing.
    PushKeys("PgDn PgDn PgUp PgUp PgUp \"x\" Esc");
    ShowHelp(0);
    EXPECT_EQ(paging.screensAtKeys().size(), 7u);
    // Reading must leave the file unchanged, byte for byte.
    EXPECT_EQ(ReadFile(dir.work() / "help.dat"), c.bytes);
  }
}

}  // namespace
