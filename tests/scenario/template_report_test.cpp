// Template reports as a user runs them from the Reports menu: the progress,
// Esc during the run, the viewer, and a report folder that cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/orders_fixture.h"
#include "support/scenario.h"
#include "support/small_disk.h"
#include "text/cp852.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& row, const std::string& text) { return row.find(text) != std::string::npos; }

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The demo settings name the orders table zakazky and the plan zostava; the
// date is Tuesday 14 March 1995.
class ReportScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string records;
    for (int n = 1; n <= 4; ++n)
      records += std::to_string(n) + "|Zákazník " + std::to_string(n) + "|1995030" + std::to_string(n) + "|" +
                 std::to_string(n * 100) + "\n";
    scenario.WriteFile("records.txt", records);
    std::string command = "cd '" + scenario.dir().string() +
                          "' && /usr/bin/python3 '" LAMELIO_SOURCE_DIR
                          "/tests/reports/orders_table.py' zakazky.dbf 'POR_CIS N(5,0); MENO C(20); NAKUP D; "
                          "CENA N(10,2)' < records.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    scenario.WriteFile("zostava.frm", cp852::FromUtf8("Zákazka $(:POR_CIS) $(:MENO)\r\n"));
    fs::create_directory(scenario.dir() / "zostavy");
  }

  ScenarioRun Run(const std::string& keys) { return scenario.Run(keys, {"--date", "1995-03-14"}); }
  std::string Report() const { return FileBytes(scenario.dir() / "zostavy" / "z950314.txt"); }
  std::string Header(int page = 1) const {
    return cp852::FromUtf8("Plán montáží. Zo dňa Utorok  14/3/1995           strana:" + std::to_string(page)) +
           "\r\n\r\n";
  }
  // The one-line form of an order: its number right-aligned in 5 columns.
  std::string RecordLine(int n) const {
    std::string number = std::to_string(n);
    std::string line =
        cp852::FromUtf8("Zákazka  " + std::string(5 - number.size(), ' ') + number + "       Zákazník " + number);
    return line + std::string(79 - line.size(), ' ') + "\r\n";
  }

  Scenario scenario;
};

TEST_F(ReportScenario, ProgressForEveryRecordThenTheViewer) {
  // The first snap is taken when the run first looks for a key, after the
  // first record; the second at the viewer.
  ScenarioRun run = Run("F5 F3 snap idle snap Esc Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_EQ(run.snaps[0][24].rfind(" Veta č:  1  z celkového počtu:  4. Percentuálne: 25%", 0), 0u) << run.snaps[0][24];
  EXPECT_TRUE(Contains(run.snaps[0][0], " Zostavy formulár ")) << run.snaps[0][0];

  const ScreenText& viewer = run.snaps[1];
  EXPECT_TRUE(Contains(viewer[0], "Prezerač súboru zostavy\\z950314.txt")) << viewer[0];
  // A short file leaves the window's first row empty.
  EXPECT_TRUE(Contains(viewer[2], "Plán montáží. Zo dňa Utorok  14/3/1995           strana:1")) << viewer[2];
  EXPECT_TRUE(Contains(viewer[4], "Zákazka      1       Zákazník 1")) << viewer[4];
  EXPECT_EQ(viewer[24].rfind(" Veta č:  4  z celkového počtu:  4. Percentuálne:100%", 0), 0u) << viewer[24];
}

TEST_F(ReportScenario, F2RunsTheCumulativeTemplateWithItsQuestion) {
  scenario.WriteFile("kumul.frm", "$(:POR_CIS)\r\n");
  scenario.WriteFile("kumul.kum", cp852::FromUtf8("Spolu$(:CENA)\r\n"));
  ScenarioRun run = Run("F5 F2 snap \"n\" idle snap Esc Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_EQ(run.snaps[0][24].rfind(" Len kumulacie, alebo celu zostavu. Celu zostavu [A/..]", 0), 0u)
      << run.snaps[0][24];
  EXPECT_TRUE(Contains(run.snaps[1][2], "Finančné zostavy. Zo dňa Utorok  14/3/1995")) << run.snaps[1][2];
  EXPECT_TRUE(Contains(run.snaps[1][4], "Spolu   1000.00")) << run.snaps[1][4];
}

TEST_F(ReportScenario, EscAfterTheSecondRecordKeepsWhatWasWritten) {
  // The run reads and drops the x after the first record and stops at the
  // Esc after the second; idle keeps the viewer's Esc from the run.
  ScenarioRun run = Run("F5 F3 \"x\" Esc idle snap Esc Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_TRUE(Contains(run.snaps[0][0], "Prezerač súboru")) << run.snaps[0][0];
  EXPECT_EQ(run.snaps[0][24].rfind(" Prerušené užívateľom !!!", 0), 0u) << run.snaps[0][24];

  EXPECT_EQ(Report(), Header() + RecordLine(1) + RecordLine(2) + "\r\n\f\r\n");
  EXPECT_FALSE(fs::exists(scenario.dir() / "zostava.$$$"));
}

// A filter set in the order register narrows the report to the orders it
// found, in their order.
TEST(ReportWithFilter, TheReportHoldsTheFilteredOrdersOnly) {
  Scenario scenario;
  orders_test::MakeTable(
      scenario.dir(), "zakazky", orders_test::kTableFields,
      {"{'por_cis': 1, 'meno': 'Novak', 'cena': 100}", "{'por_cis': 2, 'meno': 'Šimko', 'cena': 250.5}",
       "{'por_cis': 3, 'meno': 'Horak', 'cena': 1000}"});
  scenario.WriteFile("zakazky.frm", orders_test::kForm);
  scenario.WriteFile("zostava.frm", "$(:POR_CIS) $(:MENO)\r\n");
  fs::create_directory(scenario.dir() / "zostavy");

  // The price at least 250.5 (the seventh operator), the step, then the plan.
  ScenarioRun run = scenario.Run("F2 F7 C-c \"250.5\" Enter Right*6 Enter F7 Esc F5 F3 idle snap Esc Esc Esc",
                                 {"--date", "1995-03-14"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(run.snaps[0][24].rfind(" Veta č:  2  z celkového počtu:  2. Percentuálne:100%", 0), 0u) << run.snaps[0][24];
  std::string report = FileBytes(scenario.dir() / "zostavy" / "z950314.txt");
  std::string header = cp852::FromUtf8("Plán montáží. Zo dňa Utorok  14/3/1995           strana:1") + "\r\n\r\n";
  auto line = [](const std::string& text) {
    std::string bytes = cp852::FromUtf8(text);
    return bytes + std::string(79 - bytes.size(), ' ') + "\r\n";
  };
  EXPECT_EQ(report, header + line("      2      Šimko") + line("      3      Horak") + "\r\n\f\r\n");
}

const char* const kWriteProtected = " Chyba zápisu na disk. Pracovný disk chránený proti zápisu.";
const char* const kNoRoom = " Chyba zápisu na disk. Na disku nie je voľné miesto.";

// Each way the report cannot be written gives the disk message of its
// cause, waiting for a key, and no viewer: the run ends and is not shown as done.
void ExpectDiskMessageAndNoViewer(const ScenarioRun& run, const char* message = kWriteProtected) {
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(run.snaps[0][24].rfind(message, 0), 0u) << run.snaps[0][24];
  ASSERT_TRUE(run.end.has_value());
  for (const std::string& row : *run.end) EXPECT_FALSE(Contains(row, "Prezerač súboru")) << row;
}

TEST_F(ReportScenario, MissingReportFolder) {
  fs::remove(scenario.dir() / "zostavy");
  // The key that ends the message is left for the menu: Esc leaves it.
  ExpectDiskMessageAndNoViewer(Run("F5 F3 idle snap Esc Esc"));
}

TEST_F(ReportScenario, FullDisk) {
  SmallDisk disk(64 * 1024, scenario.dir() / "zostavy");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  disk.Fill();
  ExpectDiskMessageAndNoViewer(Run("F5 F3 idle snap Esc Esc"), kNoRoom);
}

TEST_F(ReportScenario, WriteProtectedReportFolder) {
  SmallDisk disk(64 * 1024, scenario.dir() / "zostavy");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  ASSERT_TRUE(disk.SetReadOnly(true));
  ExpectDiskMessageAndNoViewer(Run("F5 F3 idle snap Esc Esc"));
  ASSERT_TRUE(disk.SetReadOnly(false));
}

// The disk fills up in the middle of the report: the run ends at the first
// block of lines that does not get through, and the day's report made
// before stays whole; nothing of the cut-off run is left.
TEST_F(ReportScenario, DiskFullInTheMiddleKeepsTheWholeReportOfBefore) {
  // The report reaches the disk in blocks of 64 KiB: 400 records fail at the
  // last block, handed over at the close; 3000 at the second or third block,
  // handed over while the run goes on.
  struct Case {
    int records;
    std::size_t diskBytes;
  };
  for (const Case& c : {Case{400, 16 * 1024}, Case{3000, 160 * 1024}}) {
    SCOPED_TRACE(c.records);
    std::string records;
    for (int n = 1; n <= c.records; ++n) records += std::to_string(n) + "|Zákazník " + std::to_string(n) + "||\n";
    scenario.WriteFile("records.txt", records);
    fs::remove(scenario.dir() / "zakazky.dbf");
    fs::remove(scenario.dir() / "zakazky.ind");
    std::string command = "cd '" + scenario.dir().string() +
                          "' && /usr/bin/python3 '" LAMELIO_SOURCE_DIR
                          "/tests/reports/orders_table.py' zakazky.dbf 'POR_CIS N(5,0); MENO C(20); NAKUP D; "
                          "CENA N(10,2)' < records.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    SmallDisk disk(c.diskBytes, scenario.dir() / "zostavy");  // room for about half the report
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const std::string before = Header() + RecordLine(1) + "\f\r\n";  // a whole report of the same day
    scenario.WriteFile("zostavy/z950314.txt", before);

    ExpectDiskMessageAndNoViewer(Run("F5 F3 idle snap Esc Esc"), kNoRoom);
    EXPECT_EQ(Report(), before);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(scenario.dir() / "zostavy"))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"z950314.txt"});
  }
}

}  // namespace
