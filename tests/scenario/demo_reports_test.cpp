// The demo installation's two reports on its own orders, as a newcomer runs
// them: the installation plan (F5 F3) and the financial report with its
// totals (F5 F2), whose totals are checked against the orders table read by
// an independent dBASE reader (dbfread).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "text/cp852.h"

namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return cp852::ToUtf8(text.str());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

// What follows the label on the first line that starts with it, without
// the blanks around it.
std::string ValueAfter(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& line : lines) {
    if (line.rfind(label, 0) != 0) continue;
    std::string value = line.substr(label.size());
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
  }
  return "(no line " + label + ")";
}

// What dbfread finds in the demo's orders: "DD.MM.YYYY - DD.MM.YYYY" of the
// order dates, then the sum of each field with two decimals, one a line.
std::vector<std::string> OracleTotals(const std::filesystem::path& dir) {
  std::string command = "cd '" + dir.string() +
                        "' && /usr/bin/python3 -c \"import dbfread\n"
                        "t = list(dbfread.DBF('zakazky.dbf', encoding='cp852'))\n"
                        "d = [r['NAKUP'] for r in t if r['NAKUP']]\n"
                        "print(min(d).strftime('%d.%m.%Y') + ' - ' + max(d).strftime('%d.%m.%Y'))\n"
                        "for f in ('CENA', 'ZALOHA', 'DOPLATKY', 'NAKL_D', 'NAKL_M', 'NAKLADY'):\n"
                        "    print('%.2f' % sum(r[f] or 0 for r in t))\n\" > oracle.txt";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "dbfread";
  return Lines(FileText(dir / "oracle.txt"));
}

TEST(DemoReports, TheInstallationPlanAndTheFinancialReportWithItsTotals) {
  Scenario scenario;
  ASSERT_TRUE(MakeDemo(scenario.dir()));
  const std::vector<std::string> date = {"--date", "1995-03-14"};
  const auto report = scenario.dir() / "zostavy" / "z950314.txt";

  ScenarioRun plan = scenario.Run("F5 F3 idle Esc Esc Esc \"a\"", date);
  EXPECT_EQ(plan.exitCode, 0) << plan.output;
  std::vector<std::string> lines = Lines(FileText(report));
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Plán montáží. Zo dňa Utorok  14/3/1995           strana:1");
  EXPECT_TRUE(HasLine(lines, "Zákazka     1      nákup 11.01.1995  lehota 01.02.1995  doplatok    5420.00"));
  EXPECT_TRUE(HasLine(lines, "Zákazník Jozef Sýkora")) << "the customer";
  EXPECT_TRUE(HasLine(lines, "Ulica    Vysokoškolákov 59               mesto  Žilina")) << "the customer's town";
  EXPECT_TRUE(HasLine(lines, "Plán montáží. Zo dňa Utorok  14/3/1995           strana:2")) << "60-line pages";

  ScenarioRun money = scenario.Run("F5 F2 \"a\" idle Esc Esc Esc \"a\"", date);
  EXPECT_EQ(money.exitCode, 0) << money.output;
  lines = Lines(FileText(report));
  std::vector<std::string> oracle = OracleTotals(scenario.dir());
  ASSERT_EQ(oracle.size(), 7u);
  EXPECT_EQ(ValueAfter(lines, "Súhrn zákaziek za obdobie"), oracle[0]);
  EXPECT_EQ(ValueAfter(lines, "  Ceny spolu ............."), oracle[1]);
  EXPECT_EQ(ValueAfter(lines, "  Zálohy spolu ..........."), oracle[2]);
  EXPECT_EQ(ValueAfter(lines, "  Doplatky spolu ........."), oracle[3]);
  EXPECT_EQ(ValueAfter(lines, "  Náklady: dealeri ......."), oracle[4]);
  EXPECT_EQ(ValueAfter(lines, "           merači ........"), oracle[5]);
  EXPECT_EQ(ValueAfter(lines, "           spolu ........."), oracle[6]);
  EXPECT_EQ(lines.back(), "\f");
}

}  // namespace
