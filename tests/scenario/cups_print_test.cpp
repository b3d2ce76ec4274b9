// Printing through the real spooler: the demo installation prints its
// installation plan, a FAX sheet and a wage statement with
// `LPT1 = command lp -d QUEUE` on a CUPS scheduler of the test's own, and
// each job as the spooler received it must be the viewed file, line for
// line after the left margin (LAV_KRAJ 6) without the blanks that pad it,
// with its form feeds, in the character set the map names (iconv's command
// is the independent answer). Through CUPS's own text filter into PDF, each
// page of the program is one sheet, on A4 and on Letter (pdfinfo counts).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/private_cups.h"
#include "support/scenario.h"
#include "support/scratch_folder.h"
#include "text/cp852.h"

namespace {

namespace fs = std::filesystem;

// The file as the spooler gets it: each line after six blanks, without the
// blanks at its end or before a form feed, CR LF ends; none after the
// closing form feed.
std::string Spooled(const std::string& text) {
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    std::string line = "      " + text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (line.back() == '\r') line.pop_back();
    const bool pageEnd = line.back() == '\f';
    if (pageEnd) line.pop_back();
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + (pageEnd ? "\f" : "") + "\r\n";
    if (end == std::string::npos) break;
    from = end + 1;
  }
  if (out.ends_with("\f\r\n")) out.resize(out.size() - 2);
  return out;
}

// The pages the program made: the parts between form feeds that hold text.
int PagesOf(const std::string& text) {
  int pages = 0;
  std::size_t from = 0;
  for (;;) {
    std::size_t end = text.find('\f', from);
    std::string page = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (page.find_first_not_of(" \r\n") != std::string::npos) ++pages;
    if (end == std::string::npos) return pages;
    from = end + 1;
  }
}

std::string Iconv(const fs::path& folder, const std::string& bytes, const std::string& from, const std::string& to) {
  std::ofstream(folder / "iconv.in", std::ios::binary) << bytes;
  std::string command = "iconv -f " + from + " -t " + to + " '" + (folder / "iconv.in").string() + "' > '" +
                        (folder / "iconv.out").string() + "'";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
  return ReadFile(folder / "iconv.out");
}

// Box drawing as plain characters, for a set that lacks it: ─ is -, │ is |,
// every corner, tee and cross +.
std::string PlainBoxes(const std::string& utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = cp852::DecodeUtf8(utf8, pos);
    if (c == 0x2500) out += '-';
    else if (c == 0x2502) out += '|';
    else if (c >= 0x2500 && c <= 0x257F) out += '+';
    else cp852::AppendUtf8(out, c);
  }
  return out;
}

class ScopedCupsServer {
 public:
  explicit ScopedCupsServer(const fs::path& socket) {
    if (const char* old = std::getenv("CUPS_SERVER")) old_ = old;
    setenv("CUPS_SERVER", socket.c_str(), 1);
  }
  ~ScopedCupsServer() {
    if (old_.empty()) unsetenv("CUPS_SERVER");
    else setenv("CUPS_SERVER", old_.c_str(), 1);
  }

 private:
  std::string old_;
};

TEST(PrintingThroughCups, ReportFaxSheetAndWagesArriveWholeInTheirCharacterSet) {
  PrivateCups cups;
  if (!cups.SkipReason().empty()) GTEST_SKIP() << cups.SkipReason();
  ScopedCupsServer server(cups.Socket());

  Scenario scenario;
  ASSERT_TRUE(MakeDemo(scenario.dir()));
  // Every Slovak letter the firm writes, painted on the plan's form.
  const std::string letters = "č ď ľ ň ô ŕ š ť ž á é í ó ú ý Č Š Ž";
  AppendToThePlanForm(scenario.dir(), "Písmená  " + letters);

  struct Case {
    const char* what;
    const char* keys;
    const char* file;
    const char* charset;
  };
  const Case cases[] = {
      {"installation plan", "F5 F3 idle Enter Esc Esc Esc \"a\"", "zostavy/z950314.txt", "UTF-8"},
      {"FAX sheet", "F5 F4 Enter Enter Esc Esc Esc \"a\"", "faxy/f950314.txt", "ISO-8859-2"},
      {"wage statement", "F4 F2 \"A\" idle Enter Esc Esc Esc \"a\"", "mzdy/m950314.txt", "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario.WriteFile("lamelio.map", "LPT1 = command lp -d " + std::string(PrivateCups::kQueue) +
                                          "\nLPT1 charset = " + c.charset + "\n");
    ScenarioRun run = scenario.Run(c.keys, {"--date", "1995-03-14"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string job = cups.TakeJob();
    ASSERT_FALSE(job.empty()) << "the spooler printed nothing; lamelio.log:\n" << ReadFile(scenario.dir() / "lamelio.log");

    const std::string viewed = ReadFile(scenario.dir() / c.file);
    const std::string utf8 = Iconv(scenario.dir(), Spooled(viewed), "CP852", "UTF-8");
    if (std::string(c.charset) == "UTF-8") {
      EXPECT_EQ(job, utf8);
    } else {
      EXPECT_EQ(job, Iconv(scenario.dir(), PlainBoxes(utf8), "UTF-8", c.charset));
      EXPECT_NE(job.find(Iconv(scenario.dir(), "šírka", "UTF-8", c.charset)), std::string::npos);
    }
    EXPECT_GT(std::count(job.begin(), job.end(), '\f'), 0) << "the pages' form feeds";
    EXPECT_EQ(std::count(job.begin(), job.end(), '\f'), std::count(viewed.begin(), viewed.end(), '\f'));
    EXPECT_EQ(std::count(job.begin(), job.end(), '\n') + 1, std::count(viewed.begin(), viewed.end(), '\n'))
        << "every line, the last line end after the closing form feed left out";
    EXPECT_TRUE(job.ends_with("\f")) << "no empty sheet after the last page";
  }
  const std::string plan =
      Iconv(scenario.dir(), Spooled(ReadFile(scenario.dir() / "zostavy/z950314.txt")), "CP852", "UTF-8");
  EXPECT_NE(plan.find("\r\n      Písmená  " + letters + "\r\n"), std::string::npos)
      << "every letter on the plan's pages";
}

// The printer line of the printing guide for a CUPS queue that prints text
// itself: 12 characters and 7 lines an inch fit 80 columns after the margin
// and a page of FAX_DLZ 60 lines on A4 and Letter alike.
constexpr const char* kTextQueueOptions = " -o cpi=12 -o lpi=7";

int PdfPages(const fs::path& folder, const std::string& pdf) {
  std::ofstream(folder / "job.pdf", std::ios::binary) << pdf;
  const std::string command =
      "pdfinfo '" + (folder / "job.pdf").string() + "' > '" + (folder / "pdfinfo").string() + "'";
  if (std::system(command.c_str()) != 0) return -1;
  const std::string info = ReadFile(folder / "pdfinfo");
  std::size_t at = info.find("\nPages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 8);
}

TEST(PrintingThroughCups, EachPageOfTheProgramIsOneSheetThroughTheTextFilter) {
  PrivateCups cups;
  if (!cups.SkipReason().empty()) GTEST_SKIP() << cups.SkipReason();
  if (!cups.TextQueuesSkipReason().empty()) GTEST_SKIP() << cups.TextQueuesSkipReason();
  if (std::system("command -v pdfinfo >/dev/null") != 0) GTEST_SKIP() << "no pdfinfo (Debian's poppler-utils)";
  ScopedCupsServer server(cups.Socket());

  struct Case {
    const char* what;
    const char* keys;
    const char* file;
  };
  const Case cases[] = {
      {"installation plan", "F5 F3 idle Enter Esc Esc Esc \"a\"", "zostavy/z950314.txt"},
      {"cumulations report", "F5 F2 \"n\" idle Enter Esc Esc Esc \"a\"", "zostavy/z950314.txt"},
      {"FAX sheet", "F5 F4 Enter Enter Esc Esc Esc \"a\"", "faxy/f950314.txt"},
      {"wage statement", "F4 F2 \"A\" idle Enter Esc Esc Esc \"a\"", "mzdy/m950314.txt"},
  };
  for (const char* queue : {PrivateCups::kTextQueueA4, PrivateCups::kTextQueueLetter}) {
    Scenario scenario;  // a new one for each paper: the FAX run marks the orders it sends
    ASSERT_TRUE(MakeDemo(scenario.dir()));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on " + queue);
      scenario.WriteFile("lamelio.map",
                         "LPT1 = command lp -d " + std::string(queue) + kTextQueueOptions + "\nLPT1 charset = UTF-8\n");
      ScenarioRun run = scenario.Run(c.keys, {"--date", "1995-03-14"});
      ASSERT_EQ(run.exitCode, 0) << run.output;
      const std::string pdf = cups.TakeJob(queue);
      ASSERT_FALSE(pdf.empty()) << "the spooler printed nothing; lamelio.log:\n"
                                << ReadFile(scenario.dir() / "lamelio.log");
      const int pages = PagesOf(ReadFile(scenario.dir() / c.file));
      EXPECT_GT(pages, 0);
      EXPECT_EQ(PdfPages(scenario.dir(), pdf), pages);
    }
  }
}

// What the spooler says reaches the message line: lp's own first error line
// for a queue it does not have, and a scheduler that is not running by name.
TEST(PrintingThroughCups, AMissingQueueAndAStoppedSchedulerAreNamed) {
  PrivateCups cups;
  if (!cups.SkipReason().empty()) GTEST_SKIP() << cups.SkipReason();
  ScopedCupsServer server(cups.Socket());
  Scenario scenario;
  ASSERT_TRUE(MakeDemo(scenario.dir()));
  scenario.WriteFile("lamelio.map", "LPT1 = command lp -d kancelaria\n");
  const char* keys = "F5 F3 idle Enter snap Esc Esc Esc Esc \"a\"";

  ScenarioRun run = scenario.Run(keys, {"--date", "1995-03-14"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_NE(run.snaps[0][24].find("Tlač: lp: Error - The printer or class does not exist. ENTER-znova ESC-koniec"),
            std::string::npos)
      << run.snaps[0][24];
  EXPECT_NE(ReadFile(scenario.dir() / "lamelio.log").find("lp -d kancelaria"), std::string::npos);

  cups.Stop();
  run = scenario.Run(keys, {"--date", "1995-03-14"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_NE(run.snaps[0][24].find("Tlač: nebeží tlačový systém (CUPS) ENTER-znova ESC-koniec"), std::string::npos)
      << run.snaps[0][24];
}

}  // namespace
