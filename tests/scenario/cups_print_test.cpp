// Printing through the real spooler: the demo installation prints its
// installation plan, a FAX sheet and a wage statement with
// `LPT1 = command lp -d QUEUE` on a CUPS scheduler of the test's own, and
// each job as the spooler received it must be the viewed file, line for
// line after the left margin (LAV_KRAJ 6), with its form feeds, in the
// character set the map names (iconv's command is the independent answer).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/private_cups.h"
#include "support/scenario.h"
#include "text/cp852.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file as the viewer prints it: each line after six blanks, CR LF ends.
std::string Margined(const std::string& text) {
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += "      " + line + "\r\n";
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return out;
}

std::string Iconv(const fs::path& folder, const std::string& bytes, const std::string& from, const std::string& to) {
  std::ofstream(folder / "iconv.in", std::ios::binary) << bytes;
  std::string command = "iconv -f " + from + " -t " + to + " '" + (folder / "iconv.in").string() + "' > '" +
                        (folder / "iconv.out").string() + "'";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
  return Read(folder / "iconv.out");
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
  std::ofstream(scenario.dir() / "zostava.frm", std::ios::binary | std::ios::app)
      << cp852::FromUtf8("Písmená  " + letters + "\r\n");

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
    ASSERT_FALSE(job.empty()) << "the spooler printed nothing; lamelio.log:\n" << Read(scenario.dir() / "lamelio.log");

    const std::string viewed = Read(scenario.dir() / c.file);
    const std::string utf8 = Iconv(scenario.dir(), Margined(viewed), "CP852", "UTF-8");
    if (std::string(c.charset) == "UTF-8") {
      EXPECT_EQ(job, utf8);
    } else {
      EXPECT_EQ(job, Iconv(scenario.dir(), PlainBoxes(utf8), "UTF-8", c.charset));
      EXPECT_NE(job.find(Iconv(scenario.dir(), "šírka", "UTF-8", c.charset)), std::string::npos);
    }
    EXPECT_GT(std::count(job.begin(), job.end(), '\f'), 0) << "the pages' form feeds";
    EXPECT_EQ(std::count(job.begin(), job.end(), '\f'), std::count(viewed.begin(), viewed.end(), '\f'));
    EXPECT_EQ(std::count(job.begin(), job.end(), '\n'), std::count(viewed.begin(), viewed.end(), '\n'));
  }
  const std::string plan =
      Iconv(scenario.dir(), Margined(Read(scenario.dir() / "zostavy/z950314.txt")), "CP852", "UTF-8");
  EXPECT_NE(plan.find("\r\n      Písmená  " + letters + " "), std::string::npos) << "every letter on the plan's pages";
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
  EXPECT_NE(Read(scenario.dir() / "lamelio.log").find("lp -d kancelaria"), std::string::npos);

  cups.Stop();
  run = scenario.Run(keys, {"--date", "1995-03-14"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_NE(run.snaps[0][24].find("Tlač: nebeží tlačový systém (CUPS) ENTER-znova ESC-koniec"), std::string::npos)
      << run.snaps[0][24];
}

}  // namespace
