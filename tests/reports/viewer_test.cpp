#include "reports/viewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/device_map.h"
#include "formats/text_line_index.h"
#include "process/memory.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "support/screen_text.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

std::string Numbered(int n) { return "riadok " + std::to_string(n); }

// A file of lines "riadok 1" .. "riadok n" with CR LF ends.
std::string NumberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += Numbered(i) + "\r\n";
  return text;
}

// The 22 rows of the viewer's window (screen rows 2..23, columns 2..78), trimmed.
std::vector<std::string> WindowRows(const Screen& s) {
  std::vector<std::string> rows;
  for (int row = 2; row <= 23; ++row) rows.push_back(TrimRight(ScreenRowText(s, row, 2, 78)));
  return rows;
}

// What the window holds when lines from..to stand on rows 1..22.
std::vector<std::string> RowsOfLines(int from, int to) {
  std::vector<std::string> rows;
  for (int i = from; i <= to; ++i) rows.push_back(Numbered(i));
  return rows;
}

class ViewerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetActiveWindow(1, 1, 80, 25);
  }
  void TearDown() override {
    EXPECT_EQ(LineNodeBytesInUse(), 0u) << "every node is released before the viewer returns";
    ScreenTest::TearDown();
  }

  // Views report.txt with the keys; the printer is the given file.
  ScriptedTerminal& View(const std::string& keys, int margin = 6) {
    ScriptedTerminal& fresh = FreshTerminal();
    PushKeys(keys);
    ViewFile("report.txt"_cp, margin, 15, 0, "LPT1"_cp);
    return fresh;
  }
  // The device map of the working directory sends LPT1 to this file, which
  // stands for a printer device that is there (an empty file) unless told not.
  void PrintToFile(const std::string& name, bool present = true) {
    WriteFile(dir.work() / "lamelio.map", "LPT1 = file " + (dir.work() / name).string() + "\n");
    if (present) WriteFile(dir.work() / name, "");
  }
  void PrintThroughCommand(const std::string& command) { WriteFile(dir.work() / "lamelio.map", "LPT1 = command " + command + "\n"); }

  ScratchFolder dir;
};

TEST_F(ViewerTest, TenLinesStandOnRowsTwoToElevenAndOnlyUpMovesOnce) {
  WriteFile(dir.work() / "report.txt", NumberedLines(10));
  ScriptedTerminal& t = View("Down PgDn Up Up Esc");
  ASSERT_EQ(t.screensAtKeys().size(), 5u);

  std::vector<std::string> first = RowsOfLines(1, 10);
  first.insert(first.begin(), "");
  first.resize(22);
  EXPECT_EQ(WindowRows(t.screensAtKeys()[0]), first);
  EXPECT_EQ(WindowRows(t.screensAtKeys()[1]), first) << "Down: fewer than 22 lines follow";
  EXPECT_EQ(WindowRows(t.screensAtKeys()[2]), first) << "PgDn";

  std::vector<std::string> up = first;
  up.insert(up.begin(), "");  // the head's empty line on row 1
  up.resize(22);
  EXPECT_EQ(WindowRows(t.screensAtKeys()[3]), up);
  EXPECT_EQ(WindowRows(t.screensAtKeys()[4]), up) << "the head has nothing before it";

  EXPECT_EQ(TrimRight(ScreenRowText(t.screensAtKeys()[0], 1)).find("Prezerač súboru report.txt") != std::string::npos,
            true);
  EXPECT_NE(ScreenRowText(t.screensAtKeys()[0], 24).find("Pohyb-šípkami,PgDn,PgUp ESC-Koniec ENTER-Tlač"),
            std::string::npos);
}

// What the window holds: `blank` empty rows, then lines from..to, then empty rows.
std::vector<std::string> Window(int blank, int from, int to) {
  std::vector<std::string> rows(static_cast<std::size_t>(blank), "");
  for (int i = from; i <= to; ++i) rows.push_back(Numbered(i));
  rows.resize(22);
  return rows;
}

struct ViewerKeyCase {
  int lines;
  const char* keys;
  std::vector<std::string> window;  // after the keys
};

// A page key moves the window's 22 rows, so that after PgDn the line below
// the last one shown stands on the first row and no line is ever passed
// over (on 50 lines: 23 to 44, then 29 to 50, where the last line reaches
// the bottom row; PgUp from there shows 7 to 28). Home shows the page as it
// opened, End puts the file's last line on the bottom row.
const ViewerKeyCase kViewerKeyCases[] = {
    {50, "", Window(0, 1, 22)},
    {50, "\"P\" \"Q\" \"H\" \"I\" \"G\" \"O\"", Window(0, 1, 22)},  // plain letters with the keys' codes
    {50, "Down", Window(0, 2, 23)},
    {50, "PgDn", Window(0, 23, 44)},
    {50, "PgDn PgDn", Window(0, 29, 50)},
    {50, "PgDn PgDn PgDn", Window(0, 29, 50)},
    {50, "PgDn PgDn PgUp", Window(0, 7, 28)},
    {50, "PgDn PgUp", Window(0, 1, 22)},
    {50, "PgDn PgUp PgUp", Window(1, 1, 21)},  // the head's empty line is the last above
    {50, "Up", Window(1, 1, 21)},
    {50, "PgUp", Window(1, 1, 21)},
    {50, "End", Window(0, 29, 50)},
    {50, "End Down", Window(0, 29, 50)},
    {50, "End Up", Window(0, 28, 49)},
    {50, "End Home", Window(0, 1, 22)},
    {50, "Up Home", Window(0, 1, 22)},
    {50, "Up End", Window(0, 29, 50)},
    {2, "", Window(1, 1, 2)},  // fewer lines than rows: the first row stays empty
    {2, "Down", Window(1, 1, 2)},
    {2, "PgDn", Window(1, 1, 2)},
    {2, "End", Window(1, 1, 2)},
    {2, "Up", Window(2, 1, 2)},
    {2, "Up Up", Window(2, 1, 2)},
    {2, "Up Home", Window(1, 1, 2)},
    {2, "Up End", Window(2, 1, 2)},
};

TEST_F(ViewerTest, KeysMoveTheWindowOverTheLines) {
  for (const ViewerKeyCase& c : kViewerKeyCases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, keys: " + c.keys);
    WriteFile(dir.work() / "report.txt", NumberedLines(c.lines));
    ScriptedTerminal& t = View(std::string(c.keys) + " Esc");
    ASSERT_FALSE(t.screensAtKeys().empty());
    EXPECT_EQ(WindowRows(t.screensAtKeys().back()), c.window);
  }
}

// A line that comes in at the bottom row is cut one column short, as Down
// writes it, so the window never scrolls by itself.
TEST_F(ViewerTest, EndCutsTheBottomLineLikeDown) {
  WriteFile(dir.work() / "report.txt", NumberedLines(30) + std::string(100, 'x') + "\r\n");
  ScriptedTerminal& t = View("End Esc");
  EXPECT_EQ(TrimRight(ScreenRowText(t.screensAtKeys().back(), 23, 2, 79)), std::string(76, 'x'));
  EXPECT_EQ(TrimRight(ScreenRowText(t.screensAtKeys().back(), 2, 2, 79)), Numbered(10));
}

TEST_F(ViewerTest, LongLineIsCutOnScreenAndPrintedWhole) {
  const std::string longLine(100, 'x');
  WriteFile(dir.work() / "report.txt", longLine + "\r\n" + NumberedLines(21) + longLine + "\r\n");
  PrintToFile("lpt1.out");
  ScriptedTerminal& t = View("Down Enter Esc", 3);

  // The first line as shown at first: 77 characters; column 79 stays blank.
  EXPECT_EQ(ScreenRowText(t.screensAtKeys()[0], 2, 2, 79), std::string(77, 'x') + " ");
  // Coming in at the bottom row: 76 characters.
  EXPECT_EQ(TrimRight(ScreenRowText(t.screensAtKeys()[1], 23, 2, 79)), std::string(76, 'x'));

  std::string expected = "   " + longLine + "\r\n";
  for (int i = 1; i <= 21; ++i) expected += "   " + Numbered(i) + "\r\n";
  expected += "   " + longLine + "\r\n";
  EXPECT_EQ(ReadFile(dir.work() / "lpt1.out"), expected);
}

// A line past 255 characters is printed with its first 255, as the line
// reader keeps them; a last line without its line end is a line all the same.
TEST_F(ViewerTest, OverlongLineAndAMissingLastLineEnd) {
  WriteFile(dir.work() / "report.txt", std::string(300, 'x') + "\r\nkoniec");
  PrintToFile("lpt1.out");
  ScriptedTerminal& t = View("Enter Esc", 1);
  EXPECT_EQ(TrimRight(ScreenRowText(t.screensAtKeys()[0], 3, 2, 79)), std::string(77, 'x'));
  EXPECT_EQ(TrimRight(ScreenRowText(t.screensAtKeys()[0], 4, 2, 79)), "koniec");
  EXPECT_EQ(ReadFile(dir.work() / "lpt1.out"), " " + std::string(255, 'x') + "\r\n koniec\r\n");
}

TEST_F(ViewerTest, EmptyFileShowsAndPrintsOneEmptyLine) {
  WriteFile(dir.work() / "report.txt", "");
  PrintToFile("lpt1.out");
  ScriptedTerminal& t = View("Enter Esc");
  EXPECT_EQ(WindowRows(t.screensAtKeys()[0]), std::vector<std::string>(22, ""));
  EXPECT_EQ(ReadFile(dir.work() / "lpt1.out"), "      \r\n");
  EXPECT_EQ(TrimRight(ScreenRowText(ConsoleScreen(), 25)), "") << "the message line is cleared at the end";
}

TEST_F(ViewerTest, MissingFileGivesTheMessageAndLeavesTheKeyWaiting) {
  ScriptedTerminal& t = View("Esc");
  ASSERT_EQ(t.messagesAtWaits().size(), 1u);
  EXPECT_EQ(t.messagesAtWaits()[0], " Súbor pre fax prázdny resp. nexistuje.");
  EXPECT_EQ(t.keysLeft(), 1u);
  EXPECT_NE(ScreenRowText(ConsoleScreen(), 1).find("Prezerač súboru report.txt"), std::string::npos);
}

TEST_F(ViewerTest, ShortMemoryKeepsTheFirstLinesButPrintsTheWholeFile) {
  WriteFile(dir.work() / "report.txt", NumberedLines(30));
  PrintToFile("lpt1.out");
  // The head and five lines fit; the sixth would leave less than two lines' room free.
  SetMemoryBudget(8 * TextLineIndex::kBytesPerLine - 1);
  MessageBeepOn = true;
  ScriptedTerminal& t = View("PgDn Enter Esc", 0);

  std::vector<std::string> rows = RowsOfLines(1, 5);
  rows.insert(rows.begin(), "");
  rows.resize(22);
  EXPECT_EQ(WindowRows(t.screensAtKeys()[0]), rows);
  EXPECT_EQ(TrimRight(ScreenRowText(t.screensAtKeys()[0], 25)),
            " Málo pamäte tak sa nečuduj, ze nevidíš celú zostavu.");
  EXPECT_FALSE(MessageBeepOn);

  std::string expected;
  for (int i = 1; i <= 30; ++i) expected += Numbered(i) + "\r\n";
  EXPECT_EQ(ReadFile(dir.work() / "lpt1.out"), expected);
}

// The message line leaves a black background behind; the viewer's own rows
// keep the viewer's colours after the printing and the shortage messages.
TEST_F(ViewerTest, RowsKeepTheViewersColoursAfterAMessage) {
  constexpr std::uint8_t kViewerColours = (1 << 4) | 14;  // yellow on blue
  auto rowColours = [](const Screen& s, int row) {
    std::vector<int> attributes;
    for (int x = 2; x <= 78; ++x) attributes.push_back(s.at(x, row).attr);
    return attributes;
  };
  const std::vector<int> viewerRow(77, kViewerColours);

  WriteFile(dir.work() / "report.txt", NumberedLines(30));
  PrintToFile("lpt1.out");
  PushKeys("Enter Down Up Esc");
  ViewFile("report.txt"_cp, 0, 14, 1, "LPT1"_cp);
  ASSERT_EQ(terminal().screensAtKeys().size(), 4u);
  EXPECT_EQ(rowColours(terminal().screensAtKeys()[2], 23), viewerRow) << "a line that comes in at the bottom";
  EXPECT_EQ(rowColours(terminal().screensAtKeys()[3], 2), viewerRow) << "a line that comes in at the top";

  SetMemoryBudget(8 * TextLineIndex::kBytesPerLine - 1);
  FreshTerminal();
  PushKeys("Esc");
  ViewFile("report.txt"_cp, 0, 14, 1, "LPT1"_cp);
  EXPECT_EQ(rowColours(terminal().screensAtKeys()[0], 3), viewerRow) << "the first page after the shortage message";
}

TEST(LineNodeTest, AppendLinksAfterTheLastAndRemoveReturnsANeighbour) {
  ResetViewerState();
  ResetMemoryState();
  LineNode* a = AppendLineNode(nullptr, "a"_cp);
  LineNode* b = AppendLineNode(a, ShortString::Repeat(100, 'b'));
  LineNode* c = AppendLineNode(b, "c"_cp);
  EXPECT_EQ(a->previous, nullptr);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->previous, a);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(b->text.size(), 80u) << "a node keeps 80 characters";
  EXPECT_EQ(LineNodeBytesInUse(), 3 * kLineNodeSize);

  EXPECT_EQ(RemoveLineNode(b), a);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->previous, a);
  EXPECT_EQ(RemoveLineNode(a), c) << "no predecessor: the successor";
  EXPECT_EQ(c->previous, nullptr);
  EXPECT_EQ(RemoveLineNode(c), nullptr);
  EXPECT_EQ(LineNodeBytesInUse(), 0u);
}

// ---- printing ----

TEST_F(ViewerTest, PrintsToTheDeviceMapsFileWithTheMarginAndKeepsThePage) {
  WriteFile(dir.work() / "report.txt", cp852::FromUtf8("Plán montáží.\r\n\fstrana 2\r\n"));
  PrintToFile("lpt1.out");
  ScriptedTerminal& t = View("Enter Esc");
  ASSERT_EQ(t.screensAtKeys().size(), 2u);
  EXPECT_EQ(ReadFile(dir.work() / "lpt1.out"), cp852::FromUtf8("      Plán montáží.\r\n      \fstrana 2\r\n"));
  EXPECT_EQ(WindowRows(t.screensAtKeys()[1]), WindowRows(t.screensAtKeys()[0])) << "the viewer stays on its page";
}

// A printer that refuses one line a given number of times, as one out of
// paper until the user has seen to it.
class FlakyPrinter final : public PrinterChannel {
 public:
  FlakyPrinter(std::vector<std::string>& attempts, std::vector<std::string>& printed, std::size_t failingLine,
               int failures)
      : attempts_(attempts), printed_(printed), failingLine_(failingLine), failures_(failures) {}
  bool WriteLine(std::string_view bytes) override {
    attempts_.emplace_back(bytes);
    if (printed_.size() + 1 == failingLine_ && failures_ != 0) {
      if (failures_ > 0) --failures_;
      return false;
    }
    printed_.emplace_back(bytes);
    return true;
  }
  bool Finish() override { return true; }

 private:
  std::vector<std::string>& attempts_;
  std::vector<std::string>& printed_;
  std::size_t failingLine_;
  int failures_;  // -1: never comes back
};

class FlakyPrinterTest : public ViewerTest {
 protected:
  void UsePrinter(int failures) {
    SetPrinterChannelFactoryForTesting([this, failures](const ShortString& name) {
      printerNames.push_back(name.str());
      return std::make_unique<FlakyPrinter>(attempts, printed, 3, failures);
    });
  }
  std::vector<std::string> printerNames, attempts, printed;
};

TEST_F(FlakyPrinterTest, LineThreeIsSentAgainAfterEachEnterUntilThePrinterComesBack) {
  WriteFile(dir.work() / "report.txt", NumberedLines(5));
  UsePrinter(3);
  ScriptedTerminal& t = View("Enter Enter Enter Enter Esc", 1);
  EXPECT_EQ(printerNames, std::vector<std::string>{"LPT1"});
  std::vector<std::string> expected = {" riadok 1", " riadok 2", " riadok 3", " riadok 3",
                                       " riadok 3", " riadok 3", " riadok 4", " riadok 5"};
  EXPECT_EQ(attempts, expected);
  EXPECT_EQ(printed, (std::vector<std::string>{" riadok 1", " riadok 2", " riadok 3", " riadok 4", " riadok 5"}));
  ASSERT_EQ(t.messagesAtWaits().size(), 3u);
  for (const std::string& m : t.messagesAtWaits())
    EXPECT_EQ(m, " Chyba tlačiarne, alebo tlačiaren nepripravená. ENTER-znova ESC-koniec");
  EXPECT_EQ(t.keysLeft(), 0u);
}

TEST_F(FlakyPrinterTest, EscAtThePrinterMessageStopsPrintingButNotTheViewer) {
  WriteFile(dir.work() / "report.txt", NumberedLines(5));
  UsePrinter(-1);
  ScriptedTerminal& t = View("Enter Down Esc Esc", 0);
  // Any key but Esc retries, an extended one too; Esc stops.
  EXPECT_EQ(attempts, (std::vector<std::string>{"riadok 1", "riadok 2", "riadok 3", "riadok 3"}));
  EXPECT_EQ(t.messagesAtWaits().size(), 2u);
  ASSERT_EQ(t.screensAtKeys().size(), 4u) << "the last Esc is read by the viewer";
  EXPECT_EQ(TrimRight(ScreenRowText(t.screensAtKeys()[3], 25)), "");
}

// Print commands: the lines go to the command's input as one job.
TEST_F(ViewerTest, PrintCommandGetsTheWholeJob) {
  WriteFile(dir.work() / "report.txt", NumberedLines(3));
  PrintThroughCommand("tee " + (dir.work() / "job.out").string());
  ScriptedTerminal& t = View("Enter Esc", 2);
  EXPECT_EQ(ReadFile(dir.work() / "job.out"), "  riadok 1\r\n  riadok 2\r\n  riadok 3\r\n");
  EXPECT_TRUE(t.messagesAtWaits().empty());
}

TEST_F(ViewerTest, MissingOrFailingPrintCommandIsAPrinterNotReady) {
  for (const std::string& command : {std::string("false"), (dir.work() / "no-such-spooler").string()}) {
    WriteFile(dir.work() / "report.txt", NumberedLines(3));
    PrintThroughCommand(command);
    ScriptedTerminal& t = View("Enter Enter Esc Esc");
    EXPECT_EQ(t.messagesAtWaits().size(), 2u) << "a retry, then Esc";
    EXPECT_EQ(t.keysLeft(), 0u) << command;
  }
}

// A printer path that is not there (a device that is unplugged, a missing
// folder) or cannot be written is a printer that is not ready: nothing is made.
TEST_F(ViewerTest, PrinterPathThatIsNotThereIsAPrinterNotReady) {
  std::filesystem::create_directory(dir.work() / "usb");
  for (const char* path : {"no-such-folder/lpt1.out", "lp0", "usb"}) {
    SCOPED_TRACE(path);
    WriteFile(dir.work() / "report.txt", NumberedLines(2));
    PrintToFile(path, false);
    ScriptedTerminal& t = View("Enter Esc Esc");
    EXPECT_EQ(t.messagesAtWaits().size(), 1u);
    EXPECT_EQ(t.keysLeft(), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.work() / "no-such-folder"));
  EXPECT_FALSE(std::filesystem::exists(dir.work() / "lp0"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.work() / "usb"));
}

TEST_F(ViewerTest, PrintingIntoAFileThatIsThereAppends) {
  WriteFile(dir.work() / "report.txt", NumberedLines(1));
  PrintToFile("lpt1.out");
  WriteFile(dir.work() / "lpt1.out", "earlier\r\n");
  View("Enter Esc", 0);
  EXPECT_EQ(ReadFile(dir.work() / "lpt1.out"), "earlier\r\nriadok 1\r\n");
}

// ---- why printing failed ----

// A printer command of the test's own: a script in the working folder.
std::string Script(const std::filesystem::path& folder, const std::string& name, const std::string& body) {
  std::filesystem::path path = folder / name;
  WriteFile(path, "#!/bin/sh\n" + body + "\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path.string();
}

// An environment variable set for one test and put back after it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct FailingPrinterCase {
  const char* what;
  std::string map;     // lamelio.map; SCRIPT stands for the folder of the test's scripts
  std::string reason;  // on the message line, UTF-8
  std::string logged;  // also in lamelio.log
};

TEST_F(ViewerTest, PrinterMessageSaysWhyAndTheLogKeepsTheWholeText) {
  const std::filesystem::path bin = dir.work() / "bin";
  std::filesystem::create_directory(bin);
  Script(bin, "stderr", "cat >/dev/null; echo 'lp: Error - out of paper' >&2; echo 'second line' >&2; exit 1");
  Script(bin, "stdout", "cat >/dev/null; echo; echo '  printer jammed'; exit 3");
  Script(bin, "silent", "exit 4");
  Script(bin, "hangs", "exec sleep 30");
  // A spooler that is not there: CUPS's client asked of a socket no scheduler listens on.
  ScopedEnvironment noScheduler("CUPS_SERVER", (dir.work() / "no-cups.sock").string());
  SetPrintCommandIdleLimitForTesting(std::chrono::milliseconds(200));
  const std::string b = bin.string() + "/";
  const FailingPrinterCase cases[] = {
      {"no printer line", "A: = disketa\n", "v lamelio.map chýba riadok LPT1", "No default destination"},
      {"not found", "LPT1 = command " + b + "no-such-lp\n", "nenájdený príkaz no-such-lp", "DOS error 2"},
      {"first error line", "LPT1 = command " + b + "stderr\n", "lp: Error - out of paper", "second line"},
      {"error on stdout", "LPT1 = command " + b + "stdout\n", "printer jammed", "exit code 3"},
      {"no text", "LPT1 = command " + b + "silent\n", "príkaz silent skončil s chybou 4", "exit code 4"},
      {"hangs", "LPT1 = command " + b + "hangs\n", "príkaz hangs neodpovedá", "without progress"},
      {"spooler down", "LPT1 = command lp -d kancelaria\n", "nebeží tlačový systém (CUPS)", "lp -d kancelaria"},
      {"unknown set", "LPT1 = file lpt1.out\nLPT1 charset = NO-SUCH-SET\n", "neznáma znaková sada NO-SUCH-SET", ""},
      {"no device", "LPT1 = file /dev/no-such-lp0\n", "chýba /dev/no-such-lp0", "No such file"},
  };
  WriteFile(dir.work() / "lpt1.out", "");
  for (const FailingPrinterCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.work() / "lamelio.log");
    WriteFile(dir.work() / "report.txt", NumberedLines(3));
    WriteFile(dir.work() / "lamelio.map", c.map);
    ScriptedTerminal& t = View("Enter Enter Esc Esc");
    ASSERT_EQ(t.messagesAtWaits().size(), 2u) << "the message, ENTER tries again, ESC stops";
    std::string expected = " Tlač: " + c.reason + " ENTER-znova ESC-koniec";
    EXPECT_EQ(t.messagesAtWaits()[0], expected);
    EXPECT_LE(cp852::FromUtf8(expected).size(), 79u) << "it fits on the message line";
    EXPECT_EQ(t.keysLeft(), 0u) << "the viewer stays open after Esc at the message";
    const std::string log = ReadFile(dir.work() / "lamelio.log");
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
  EXPECT_EQ(ReadFile(dir.work() / "lpt1.out"), "") << "nothing reaches a printer whose character set is unknown";
}

// A reason longer than the message line leaves room is cut, the keys stay.
TEST_F(ViewerTest, LongReasonIsCutAndTheKeysStay) {
  const std::string command = Script(dir.work(), "long", "echo " + std::string(120, 'e') + " >&2; exit 1");
  WriteFile(dir.work() / "report.txt", NumberedLines(1));
  PrintThroughCommand(command);
  ScriptedTerminal& t = View("Enter Esc Esc");
  ASSERT_EQ(t.messagesAtWaits().size(), 1u);
  EXPECT_EQ(t.messagesAtWaits()[0], " Tlač: " + std::string(49, 'e') + " ENTER-znova ESC-koniec");
}

// The file is read again for printing: removed after it was shown, it gives
// the viewer's message for a missing file, nothing is printed, and the
// viewer still shows the lines it has.
class PrinterThatRemovesTheFile final : public PrinterChannel {
 public:
  explicit PrinterThatRemovesTheFile(std::vector<std::string>& printed) : printed_(printed) {}
  bool WriteLine(std::string_view bytes) override {
    printed_.emplace_back(bytes);
    return true;
  }
  bool Finish() override { return std::filesystem::remove("report.txt"); }

 private:
  std::vector<std::string>& printed_;
};

TEST_F(ViewerTest, FileRemovedAfterViewingIsNotPrintedAgain) {
  WriteFile(dir.work() / "report.txt", NumberedLines(3));
  std::vector<std::string> printed;
  SetPrinterChannelFactoryForTesting(
      [&printed](const ShortString&) { return std::make_unique<PrinterThatRemovesTheFile>(printed); });
  ScriptedTerminal& t = View("Enter Enter Down Esc", 0);
  EXPECT_EQ(printed, (std::vector<std::string>{"riadok 1", "riadok 2", "riadok 3"})) << "printed once only";
  ASSERT_EQ(t.messagesAtWaits().size(), 1u);
  EXPECT_EQ(t.messagesAtWaits()[0], " Súbor pre fax prázdny resp. nexistuje.");
  EXPECT_EQ(WindowRows(t.screensAtKeys().back()), Window(1, 1, 3));
}

// ---- the printer's character set ----

// iconv's own command converting the same bytes: the independent answer.
std::string IconvOf(const std::filesystem::path& folder, const std::string& cp852Bytes, const std::string& charset) {
  WriteFile(folder / "iconv.in", cp852Bytes);
  std::string command = "iconv -f CP852 -t " + charset + " '" + (folder / "iconv.in").string() + "' > '" +
                        (folder / "iconv.out").string() + "'";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
  return ReadFile(folder / "iconv.out");
}

TEST_F(ViewerTest, PrinterCharacterSetConvertsTheLettersAndKeepsTheControls) {
  const std::string letters = cp852::FromUtf8("č ď ľ ň ô ŕ š ť ž á é í ó ú ý Č Š Ž\r\n\fstrana 2\r\n");
  const std::string box = cp852::FromUtf8("┌──┬──┐\r\n│ šírka│\r\n╚══╝\r\n");
  const std::string printedLetters = cp852::FromUtf8("  č ď ľ ň ô ŕ š ť ž á é í ó ú ý Č Š Ž\r\n  \fstrana 2\r\n");
  const std::string printedBox = cp852::FromUtf8("  ┌──┬──┐\r\n  │ šírka│\r\n  ╚══╝\r\n");
  struct Case {
    const char* charset;
    std::string expected;  // the job as the printer gets it
  };
  const Case cases[] = {
      {"UTF-8", IconvOf(dir.work(), printedLetters + printedBox, "UTF-8")},
      // ISO 8859-2 has the letters but no box drawing: the nearest plain characters.
      {"ISO-8859-2", IconvOf(dir.work(), printedLetters, "ISO-8859-2") + "  +--+--+\r\n  | " +
                         IconvOf(dir.work(), cp852::FromUtf8("šírka"), "ISO-8859-2") + "|\r\n  +--+\r\n"},
      {"CP852", printedLetters + printedBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    WriteFile(dir.work() / "report.txt", letters + box);
    WriteFile(dir.work() / "lpt1.out", "");
    WriteFile(dir.work() / "lamelio.map", "LPT1 = file lpt1.out\nLPT1 charset = " + std::string(c.charset) + "\n");
    View("Enter Esc", 2);
    EXPECT_EQ(ReadFile(dir.work() / "lpt1.out"), c.expected);
  }
}

// Without a character set the bytes go raw, in code page 852; a print
// command gets the converted job too.
TEST_F(ViewerTest, PrintCommandGetsTheJobInTheCharacterSet) {
  const std::string text = cp852::FromUtf8("Žilina ─ │\r\n");
  WriteFile(dir.work() / "report.txt", text);
  PrintThroughCommand("tee " + (dir.work() / "job.out").string());
  View("Enter Esc", 0);
  EXPECT_EQ(ReadFile(dir.work() / "job.out"), text);
  WriteFile(dir.work() / "lamelio.map",
            "LPT1 = command tee " + (dir.work() / "job.out").string() + "\nLPT1 charset = ASCII\n");
  View("Enter Esc", 0);
  EXPECT_EQ(ReadFile(dir.work() / "job.out"), "Zilina - |\r\n") << "transliterated where iconv can";
}

}  // namespace
