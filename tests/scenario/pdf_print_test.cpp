// The PDF printer as the office uses it: `LPT1 = pdf FOLDER`, Enter in the
// viewer, and the PDF of the printed file is in the folder, named after it,
// one A4 page for each of the program's pages, with the font embedded; the
// message line says where. Poppler's pdfinfo, pdffonts and pdftotext are the
// independent readers.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "support/scratch_folder.h"
#include "text/cp852.h"

namespace {

namespace fs = std::filesystem;

// What a command writes to its standard output; empty when it fails.
std::string Output(const fs::path& folder, const std::string& command) {
  const fs::path out = folder / "command.out";
  if (std::system((command + " > '" + out.string() + "' 2>&1").c_str()) != 0) return {};
  return ReadFile(out);
}

// A line with its runs of blanks as one blank and none at its ends, as
// pdftotext's layout gives a monospaced line back.
std::string Squeezed(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == '\r') continue;
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The pages of a text (form feeds between them) as their lines with text,
// squeezed; an empty last page is none.
std::vector<std::vector<std::string>> Pages(const std::string& text) {
  std::vector<std::vector<std::string>> pages(1);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    for (std::size_t feed; (feed = line.find('\f')) != std::string::npos; line.erase(0, feed + 1)) {
      if (!Squeezed(line.substr(0, feed)).empty()) pages.back().push_back(Squeezed(line.substr(0, feed)));
      pages.emplace_back();
    }
    if (!Squeezed(line).empty()) pages.back().push_back(Squeezed(line));
  }
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

class PdfPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v pdfinfo pdftotext pdffonts >/dev/null") != 0)
      GTEST_SKIP() << "no pdfinfo, pdftotext, pdffonts (Debian's poppler-utils)";
    ASSERT_TRUE(MakeDemo(scenario.dir()));
    // Every Slovak letter the firm writes, painted on the plan's form.
    AppendToThePlanForm(scenario.dir(), "Písmená  " + kLetters);
    scenario.WriteFile("lamelio.map", "LPT1 = pdf na mail\n");
  }
  const std::string kLetters = "á ä č ď é í ĺ ľ ň ó ô ŕ š ť ú ý ž Á Ä Č Ď É Í Ĺ Ľ Ň Ó Ô Ŕ Š Ť Ú Ý Ž";
  Scenario scenario;
};

TEST_F(PdfPrinting, EachPrintoutBecomesAPdfNamedAfterItsFile) {
  fs::create_directory(scenario.dir() / "na mail");
  struct Case {
    const char* what;
    const char* keys;
    const char* file;
    const char* pdf;
  };
  const Case cases[] = {
      {"installation plan", "F5 F3 idle Enter snap Esc Esc Esc \"a\"", "zostavy/z950314.txt", "z950314.pdf"},
      {"FAX sheet", "F5 F4 Enter Enter snap Esc Esc Esc \"a\"", "faxy/f950314.txt", "f950314.pdf"},
      {"wage statement", "F4 F2 \"A\" idle Enter snap Esc Esc Esc \"a\"", "mzdy/m950314.txt", "m950314.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScenarioRun run = scenario.Run(c.keys, {"--date", "1995-03-14"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const fs::path pdf = scenario.dir() / "na mail" / c.pdf;
    ASSERT_TRUE(fs::exists(pdf)) << ReadFile(scenario.dir() / "lamelio.log");
    ASSERT_EQ(run.snaps.size(), 1u);
    EXPECT_EQ(Squeezed(run.snaps[0][24]), "PDF uložené: " + pdf.string());

    const auto printed = Pages(cp852::ToUtf8(ReadFile(scenario.dir() / c.file)));
    const std::string info = Output(scenario.dir(), "pdfinfo '" + pdf.string() + "'");
    const std::size_t pages = info.find("\nPages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + pages + 7), static_cast<int>(printed.size())) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const std::string fonts = Output(scenario.dir(), "pdffonts '" + pdf.string() + "'");
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << "every font embedded, with its Unicode map:\n" << fonts;
    // Every line comes back, on its page, letters and box drawing alike.
    EXPECT_EQ(Pages(Output(scenario.dir(), "pdftotext -layout '" + pdf.string() + "' -")), printed);
  }
  EXPECT_NE(cp852::ToUtf8(ReadFile(scenario.dir() / "zostavy/z950314.txt")).find(kLetters), std::string::npos);
}

// A folder that is not there is a printer that is not ready: it is named,
// Enter tries again (and succeeds once the folder is made), Esc stops.
TEST_F(PdfPrinting, AMissingFolderIsNamedAndNothingIsWrittenElsewhere) {
  ScenarioRun run = scenario.Run("F5 F4 Enter Enter snap Esc Esc Esc Esc \"a\"", {"--date", "1995-03-14"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(Squeezed(run.snaps[0][24]), "Tlač: chýba priečinok na mail ENTER-znova ESC-koniec");
  for (const auto& entry : fs::recursive_directory_iterator(scenario.dir()))
    EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
  const std::string log = ReadFile(scenario.dir() / "lamelio.log");
  EXPECT_NE(log.find("chýba priečinok na mail"), std::string::npos) << log;
  EXPECT_NE(log.find(std::strerror(ENOENT)), std::string::npos) << "the cause, not another:\n" << log;
}

// A file where the folder should be is named as what it is.
TEST_F(PdfPrinting, AFileInPlaceOfTheFolderIsNamedAsNoFolder) {
  scenario.WriteFile("na mail", "not a folder\n");
  ScenarioRun run = scenario.Run("F5 F4 Enter Enter snap Esc Esc Esc Esc \"a\"", {"--date", "1995-03-14"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(Squeezed(run.snaps[0][24]), "Tlač: chýba priečinok na mail ENTER-znova ESC-koniec");
  const std::string log = ReadFile(scenario.dir() / "lamelio.log");
  EXPECT_NE(log.find(std::strerror(ENOTDIR)), std::string::npos) << log;
}

}  // namespace
