// Template reports in process: the cumulation template's parse, and whole
// report files compared byte for byte. The orders tables are made by an
// independent dBASE library (python3-dbf), the templates by the tests.

#include "reports/template_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

// Code page 852 bytes of a UTF-8 text.
std::string Cp(const std::string& utf8) { return cp852::FromUtf8(utf8); }

// The lines of a DOS text file, each ended by CR LF.
std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += Cp(line) + "\r\n";
  return text;
}

// text (UTF-8) padded with blanks to width characters, in code page 852.
std::string Padded(const std::string& utf8, std::size_t width) {
  std::string bytes = Cp(utf8);
  if (bytes.size() < width) bytes.append(width - bytes.size(), ' ');
  return bytes;
}

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// A page-image line (79 characters) and a cumulation line (80), with CR LF.
std::string ImageLine(const std::string& utf8) { return Padded(utf8, 79) + "\r\n"; }
std::string BlockLine(const std::string& utf8) { return Padded(utf8, 80) + "\r\n"; }

const std::string kFormFeedLine = "\f\r\n";
// The cumulation block without a cumulation template: one empty line.
const std::string kEmptyBlock = "\r\n";

// The page header on Monday 6 March 1995, the tests' date.
std::string Header(const std::string& title, int page) {
  return Cp(title + " Zo dňa Pondelok  6/3/1995           strana:" + std::to_string(page)) + "\r\n\r\n";
}

// ---- ParseCumulationTemplate ----

struct ParseCase {
  const char* what;
  std::optional<std::string> kum;      // none: no template file
  std::vector<std::string> workLines;  // without their padding to 80
  std::vector<CumulationSlot> slots;
};

std::vector<ParseCase> ParseCases() {
  return {
      {"headers, an empty line, then body lines where @ is ordinary",
       "@ hlavicka 1\r\n@ hlavicka 2\r\n\r\nSpolu $(:CENA) Sk\r\n@ uz telo\r\nKoniec\r\n",
       {"", "Spolu" + Blanks(10) + "Sk", "@ uz telo", "Koniec"},
       {{"CENA"_cp, 7, 2}}},
      {"an empty first line is a body line, not a header", "\r\n@ telo\r\n", {"", "@ telo"}, {}},
      {"a placeholder left open goes on into the next line",
       "Suma $(:NAK\r\nL_D) a $(:CENA)\r\n",
       {"Suma", "     a"},
       {{"NAKL_D"_cp, 6, 1}, {"CENA"_cp, 8, 2}}},
      {"columns past 80 are dropped but a placeholder there keeps its column",
       std::string(85, 'x') + "$(:CENA)\r\n",
       {std::string(80, 'x')},
       {{"CENA"_cp, 86, 1}}},
      {"an unknown name is kept as written; a name keeps 20 characters",
       "$(:NEZNAME) $(:ABCDEFGHIJKLMNOPQRSTUVWXYZ)\r\n",
       {""},
       {{"NEZNAME"_cp, 1, 1}, {"ABCDEFGHIJKLMNOPQRST"_cp, 13, 1}}},
      {"the eleventh placeholder is blanked and gets no slot",
       "$(:A)$(:B)$(:C)$(:D)$(:E)$(:F)$(:G)$(:H)$(:I)$(:J)x$(:K)y\r\n$(:L)z\r\n",
       {std::string(50, ' ') + "x" + std::string(5, ' ') + "y", "     z"},
       {{"A"_cp, 1, 1},
        {"B"_cp, 6, 1},
        {"C"_cp, 11, 1},
        {"D"_cp, 16, 1},
        {"E"_cp, 21, 1},
        {"F"_cp, 26, 1},
        {"G"_cp, 31, 1},
        {"H"_cp, 36, 1},
        {"I"_cp, 41, 1},
        {"J"_cp, 46, 1}}},
      {"a last line without its line end still counts", "a\r\nb", {"a", "b"}, {}},
      {"only header lines give an empty work file", "@ jedna\r\n@ dve\r\n", {}, {}},
      {"no template gives an empty work file", std::nullopt, {}, {}},
  };
}

class ParseCumulationTemplateTest : public ScreenTest {
 protected:
  ScratchFolder dir;
};

TEST_F(ParseCumulationTemplateTest, Cases) {
  for (const ParseCase& c : ParseCases()) {
    SCOPED_TRACE(c.what);
    fs::remove(dir.work() / "rep.kum");
    if (c.kum) WriteFile(dir.work() / "rep.kum", *c.kum);
    // A run before leaves slots behind; every parse starts afresh.
    CumulationSlots[3] = {"STARE"_cp, 9, 9};
    CumulationSlotCount = 3;
    EXPECT_TRUE(ParseCumulationTemplate("rep"_cp));

    std::string expected;
    for (const std::string& line : c.workLines) expected += BlockLine(line);
    EXPECT_EQ(ReadFile(dir.work() / "rep.$$$"), expected);
    ASSERT_EQ(CumulationSlotCount, static_cast<int>(c.slots.size()));
    for (int s = 1; s <= kCumulationSlots; ++s) {
      CumulationSlot want = s <= CumulationSlotCount ? c.slots[static_cast<std::size_t>(s - 1)] : CumulationSlot{};
      const CumulationSlot& got = CumulationSlots[static_cast<std::size_t>(s)];
      EXPECT_EQ(got.name.str(), want.name.str()) << "slot " << s;
      EXPECT_EQ(got.column, want.column) << "slot " << s;
      EXPECT_EQ(got.line, want.line) << "slot " << s;
    }
  }
}

// ---- whole reports ----

const std::string kReportPath = "zostavy/z950306.txt";

class TemplateReportTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    const char* comspec = getenv("COMSPEC");
    if (comspec) savedComspec_ = comspec;
    setenv("COMSPEC", LAMELIO_TOOLS_DIR "/lamelio-cmd", 1);
    fs::create_directory(dir.work() / "zostavy");
    Settings.ZALU_FOR = "orders"_cp;
    Settings.FAX_DLZ = 60;
    Settings.LAV_KRAJ = 6;
    Settings.POZALU = 8;
  }
  void TearDown() override {
    if (savedComspec_) setenv("COMSPEC", savedComspec_->c_str(), 1);
    else unsetenv("COMSPEC");
    ScreenTest::TearDown();
  }

  // orders.dbf with python3-dbf: fields is its field list, each record's
  // values separated by '|'.
  void MakeOrders(const std::string& fields, const std::vector<std::string>& records) {
    std::string lines;
    for (const std::string& r : records) lines += r + "\n";
    WriteFile(dir.outside() / "records.txt", lines);
    std::string command = "/usr/bin/python3 '" LAMELIO_SOURCE_DIR "/tests/reports/orders_table.py' orders.dbf '" +
                          fields + "' < '" + (dir.outside() / "records.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void WriteTemplate(const std::string& name, const std::vector<std::string>& lines) {
    WriteFile(dir.work() / name, DosLines(lines));
  }
  // Runs the report rep over orders with the keys (in the key script syntax).
  void Run(const std::string& keys, const std::string& title = "Plán montáží.") {
    PushKeys(keys);
    RunTemplateReport("rep"_cp, ShortString::FromBytes(Cp(title)));
  }
  std::string Report() const { return ReadFile(dir.work() / kReportPath); }

  ScratchFolder dir;

 private:
  std::optional<std::string> savedComspec_;
};

const std::string kOrderFields = "POR_CIS N(5,0); MENO C(20); NAKUP D; LEHOTA D; DATUM2 D; CENA N(10,2)";

TEST_F(TemplateReportTest, EmptyTableGivesHeaderBlockAndFormFeed) {
  MakeOrders(kOrderFields, {});
  WriteTemplate("rep.frm", {"Zákazka $(:POR_CIS)"});
  WriteTemplate("rep.kum", {"@ súčty", "Spolu: $(:CENA)   Sk", "Obdobie: $(:NAKUP)"});
  Run("\"a\" Esc");
  EXPECT_EQ(Report(), Header("Plán montáží.", 1) + BlockLine("Spolu:" + Blanks(7) + "0.00 Sk") +
                          BlockLine("Obdobie:" + Blanks(7) + "0.00") + kFormFeedLine);
  EXPECT_FALSE(fs::exists(dir.work() / "rep.$$$")) << "the work file is deleted through the interpreter";
}

TEST_F(TemplateReportTest, SumsDateRangesAndBlankFields) {
  MakeOrders(kOrderFields, {
                               "1|12 ab|19950203||20010105|100.50",
                               "2|3|||19991231|",
                               "3|x|19941127|||-0.25",
                           });
  WriteTemplate("rep.frm", {"$(:POR_CIS) $(:MENO)"});
  WriteTemplate("rep.kum", {"Obdobie $(:NAKUP)", "Lehoty $(:LEHOTA)", "Po roku 2000 $(:DATUM2)",
                            "Cena $(:CENA)    |$(:MENO)    |$(:NEZNAME)"});
  Settings.FAX_DLZ = 3;  // only the cumulations: no page break however short the page
  Run("\"n\" idle Esc", "Finančné zostavy.");
  // The totals stand one column right of their placeholders' "$". The text
  // field sums the numbers read from its values (12 ab, 3, x); a name that
  // no field bears prints 0.00, like a date field whose dates are all blank.
  EXPECT_EQ(Report(), Header("Finančné zostavy.", 1) + BlockLine("Obdobie  27.11.1994 - 03.02.1995") +
                          BlockLine("Lehoty" + Blanks(7) + "0.00") +
                          BlockLine("Po roku 2000  31.12.1999 - 05.01.2001") +
                          BlockLine("Cena     100.25  |     15.00  |      0.00") + kFormFeedLine)
      << "only cumulations: no record image";
}

TEST_F(TemplateReportTest, RecordImagesFillTheFormOneColumnRight) {
  MakeOrders(kOrderFields, {"7|Novák|19950314|19950404||1234.5", "12|Horná||||"});
  WriteTemplate("rep.frm", {"@ poznámka", "Zákazka: $(:POR_CIS)  Dátum: $(:NAKUP)", "Meno: $(:MENO)*"});
  Run("idle Esc");
  // Values at their full width, dates as DD.MM.YYYY; the name's 20
  // characters cover the star that the form paints after the placeholder.
  auto record = [](const std::string& number, const std::string& date, const std::string& name) {
    return ImageLine("Zákazka:  " + number + Blanks(7) + "Dátum:  " + date) + ImageLine("Meno:  " + name);
  };
  EXPECT_EQ(Report(), Header("Plán montáží.", 1) + record("    7", "14.03.1995", "Novák") +
                          record("   12", "  .  .    ", "Horná") + kEmptyBlock + kFormFeedLine)
      << "without a cumulation template no question and one empty line";
}

TEST_F(TemplateReportTest, ThreeSixLineRecordsToATwentyLinePage) {
  std::vector<std::string> records;
  for (int n = 1; n <= 6; ++n) records.push_back(std::to_string(n) + "|meno " + std::to_string(n) + "||||");
  MakeOrders(kOrderFields, records);
  WriteTemplate("rep.frm", {"Číslo $(:POR_CIS)", "", "Meno $(:MENO)", "", "", "-----"});
  Settings.FAX_DLZ = 20;
  Run("idle Esc");

  auto record = [](int n) {
    std::string number = std::to_string(n);
    return ImageLine("Číslo  " + Blanks(5 - number.size()) + number) + ImageLine("") +
           ImageLine("Meno  meno " + number) + ImageLine("") + ImageLine("") + ImageLine("-----");
  };
  std::string expected = Header("Plán montáží.", 1) + record(1) + record(2) + record(3) + kFormFeedLine +
                         Header("Plán montáží.", 2) + record(4) + record(5) + record(6) + kFormFeedLine +
                         Header("Plán montáží.", 3) + kEmptyBlock + kFormFeedLine;
  EXPECT_EQ(Report(), expected) << "a break after the last record opens a page for the block";
}

TEST_F(TemplateReportTest, ValuesAreCutAtColumnEighty) {
  MakeOrders(kOrderFields, {"1|abcdefghij||||1234567.89"});
  std::string formLine = std::string(74, '.') + "$(:MENO)";
  WriteTemplate("rep.frm", {formLine});
  WriteTemplate("rep.kum", {std::string(75, '-') + "$(:CENA)"});
  Run("\"A\" idle Esc");
  EXPECT_EQ(Report(), Header("Plán montáží.", 1) + std::string(74, '.') + " abcde\r\n" + std::string(75, '-') +
                          " 1234\r\n" + kFormFeedLine);
}

TEST_F(TemplateReportTest, ASecondRunTheSameDayReplacesTheReport) {
  MakeOrders(kOrderFields, {"1|a||||5"});
  WriteTemplate("rep.frm", {"$(:POR_CIS)"});
  WriteTemplate("rep.kum", {"$(:CENA)"});
  Run("\"a\" idle Esc");
  Run("\"n\" idle Esc");
  EXPECT_EQ(Report(), Header("Plán montáží.", 1) + BlockLine(Blanks(6) + "5.00") + kFormFeedLine);
}

// The totals go through the work file beside the template: when it cannot
// be written, the run ends with the disk message instead of a report that
// silently lacks its totals.
TEST_F(TemplateReportTest, AWorkFileThatCannotBeWrittenEndsTheRun) {
  MakeOrders(kOrderFields, {"1|a||||5"});
  WriteTemplate("rep.frm", {"$(:POR_CIS)"});
  WriteTemplate("rep.kum", {"Spolu $(:CENA)"});
  fs::create_directory(dir.work() / "rep.$$$");  // its place is taken by a folder
  Run("snap Esc Esc Esc");
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_EQ(terminal().snapshots()[0][24].rfind(" Chyba zápisu na disk. Pracovný disk chránený proti zápisu.", 0), 0u)
      << terminal().snapshots()[0][24];
  EXPECT_FALSE(fs::exists(dir.work() / kReportPath));
}

TEST_F(TemplateReportTest, MissingFormWritesNothing) {
  MakeOrders(kOrderFields, {"1|a||||5"});
  Run("Esc");
  EXPECT_FALSE(fs::exists(dir.work() / kReportPath));
}

}  // namespace
