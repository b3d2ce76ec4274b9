// The filter of the order register through the headless driver: conditions
// typed on the form, steps, undo and cancel, on orders tables made by
// python3-dbf, with the record-order files read back byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/orders_fixture.h"
#include "support/scenario.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::uint16_t>;

// Records 1-6: names, prices and order dates to filter on; 5 is marked for deletion.
const std::vector<std::string> kOrders = {
    "{'por_cis': 1, 'meno': 'Novak', 'nakup': datetime.date(1995, 3, 1), 'cena': 100}",
    "{'por_cis': 2, 'meno': 'Šimko', 'nakup': datetime.date(1995, 3, 15), 'cena': 250.5}",
    "{'por_cis': 3, 'meno': 'Jan Novak', 'nakup': datetime.date(1995, 4, 2), 'cena': 99}",
    "{'por_cis': 4, 'meno': 'Horak', 'nakup': datetime.date(1994, 12, 31), 'cena': 1000}",
    "{'por_cis': 5, 'zmaz': 'A', 'meno': 'Novotny', 'nakup': datetime.date(1995, 3, 31), 'cena': 100}",
    "{'por_cis': 6, 'meno': 'Ďurik', 'nakup': datetime.date(1995, 3, 15), 'cena': 250.5}",
};

// Picking an operator: Enter takes "= ", each Right moves one on.
std::string Pick(int op) { return std::string(op > 1 ? " Right*" + std::to_string(op - 1) : "") + " Enter "; }

class FilterScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    orders_test::MakeTable(scenario.dir(), "zakazky", orders_test::kTableFields, kOrders);
    scenario.WriteFile("zakazky.frm", orders_test::kForm);
    table = ReadFile(scenario.dir() / "zakazky.dbf");
  }
  ScenarioRun Run(const std::string& keys) const {
    ScenarioRun run = scenario.Run(keys);
    EXPECT_EQ(run.exitCode, 0) << run.output << (run.end ? (*run.end)[24] : "");
    return run;
  }
  Entries Order(const std::string& name = "zakazky") const { return orders_test::OrderEntries(scenario.dir() / (name + ".ind")); }
  bool Exists(const std::string& name) const { return fs::exists(scenario.dir() / name); }
  static std::string Message(const ScreenText& screen) {
    std::string line = screen[24];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  static std::string Customer(const ScreenText& screen) { return screen[2].substr(screen[2].find("Odberat") + 10, 12); }
  bool Logged(const ScenarioRun& run, const std::string& text) const {
    for (const std::string& line : run.log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  int Logs(const ScenarioRun& run, const std::string& text) const {
    int n = 0;
    for (const std::string& line : run.log) n += line.find(text) != std::string::npos;
    return n;
  }

  Scenario scenario;
  std::string table;
};

TEST_F(FilterScenario, TwoConditionsBothHold) {
  // The cursor starts on the name; C-c goes to the price.
  ScenarioRun run =
      Run("F2 F7 snap \"Nov\" Enter" + Pick(2) + "snap C-c \"100\" Enter" + Pick(1) + "snap F7 snap F4 snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 5u);
  EXPECT_NE(run.snaps[0][1].find("Poradie FILTER"), std::string::npos) << run.snaps[0][1];
  EXPECT_EQ(Customer(run.snaps[0]), std::string(12, ' '));
  EXPECT_NE(run.snaps[1][2].find("Odberate=*Nov "), std::string::npos) << run.snaps[1][2];
  EXPECT_NE(run.snaps[2][8].find("Cen=    100.00"), std::string::npos) << run.snaps[2][8];
  EXPECT_EQ(Message(run.snaps[3]), " Filter zapnuty ... Pocet=  2");
  EXPECT_EQ(Customer(run.snaps[3]), "Novotny     ");  // the last position of the new order
  EXPECT_EQ(Customer(run.snaps[4]), "Novotny     ");  // F4 makes no order while the filter is on
  EXPECT_EQ(Order(), (Entries{1, 5}));
  EXPECT_EQ(Order("zakazky1"), (Entries{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ReadFile(scenario.dir() / "filter.ind"), std::string("\0\0\1\0", 4));
  EXPECT_FALSE(Exists("temp.ind"));
  EXPECT_EQ(ReadFile(scenario.dir() / "zakazky.dbf"), table) << "conditions are never written";
}

TEST_F(FilterScenario, AccentedNamesAsLettersAndLeadingWordsOfNumbers) {
  struct Probe {
    std::string keys;
    std::string message;
    Entries order;
  } probes[] = {
      {"\"Šimko\" Enter" + Pick(2), " Filter zapnuty ... Pocet=  1", {2}},
      {"\"Šimko\" Enter" + Pick(3), " Filter zapnuty ... Pocet=  5", {1, 3, 4, 5, 6}},
      {"\"Ďurik\" Enter" + Pick(2), " Filter zapnuty ... Pocet=  1", {6}},
      {"\"Durik\" Enter" + Pick(2), " Filter nenasiel nic !!!", {1, 2, 3, 4, 5, 6}},
      {"\"Ďurik\" Enter" + Pick(5), " Filter zapnuty ... Pocet=  5", {1, 2, 3, 4, 5}},  // Ď before H
      {"\"Novak\" Enter" + Pick(3), " Filter zapnuty ... Pocet=  4", {2, 4, 5, 6}},
      {"C-c \"100\" Enter" + Pick(2), " Filter nenasiel nic !!!", {1, 2, 3, 4, 5, 6}},
      {"C-c \"100\" Enter" + Pick(3), " Filter zapnuty ... Pocet=  6", {1, 2, 3, 4, 5, 6}},
  };
  for (const Probe& p : probes) {
    ScenarioRun run = Run("F2 F7 " + p.keys + " F7 snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 1u);
    EXPECT_EQ(Message(run.snaps[0]), p.message) << p.keys;
    EXPECT_EQ(Order(), p.order) << p.keys;
  }
}

TEST_F(FilterScenario, OrderingOnDatesAndRightAlignedNumbers) {
  struct Probe {
    std::string keys;
    Entries order;
  } probes[] = {
      {"C-n \"15031995\"" + Pick(4), {1, 4}},
      {"C-n \"15031995\"" + Pick(5), {3, 5}},
      {"C-n \"15031995\"" + Pick(6), {1, 2, 4, 6}},
      {"C-n \"15031995\"" + Pick(7), {2, 3, 5, 6}},
      {"C-c \"100\" Enter" + Pick(4), {3}},
      {"C-c \"250.5\" Enter" + Pick(5), {4}},  // 1000.00 is wider, so larger
      {"C-c \"100\" Enter" + Pick(6), {1, 3, 5}},
      {"C-c \"250.5\" Enter" + Pick(7), {2, 4, 6}},
      // Enter on a blank date with an operator: compared with 1 January 1995.
      {"C-n Enter" + Pick(4), {4}},
  };
  for (const Probe& p : probes) {
    Run("F2 F7 " + p.keys + " F7 Esc Esc");
    EXPECT_EQ(Order(), p.order) << p.keys;
  }
}

TEST_F(FilterScenario, OperatorEightDropsACondition) {
  // Left from "= " wraps round to the eighth operator.
  Run("F2 F7 \"Novak\" Enter Left Enter C-c \"250.5\" Enter Enter F7 Esc Esc");
  EXPECT_EQ(Order(), (Entries{2, 6}));
}

TEST_F(FilterScenario, TwoStepsThenUndoTwice) {
  ScenarioRun run = Run("F2 F7 C-n \"15031995\"" + Pick(6) + "F7 F7 C-c \"250.5\" Enter" + Pick(7) +
                        "F7 snap S-F8 snap S-F8 snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 3u);
  EXPECT_EQ(Message(run.snaps[0]), " Filter zapnuty ... Pocet=  3");
  EXPECT_EQ(Message(run.snaps[1]), " Filter vrateny spat ... Pocet=  4");
  EXPECT_EQ(Message(run.snaps[2]), " Filter vrateny spat ... Pocet=  4");
  EXPECT_EQ(Logs(run, "delay 650 |  Nemozno vratit spat !"), 1);
  EXPECT_EQ(Order(), (Entries{1, 2, 4, 6}));
  EXPECT_FALSE(Exists("zakazky1.ind"));
  EXPECT_TRUE(Exists("filter.ind"));
}

TEST_F(FilterScenario, CancelAfterSeveralStepsRestoresEveryOrder) {
  ScenarioRun run = Run("F2 F7 C-n \"15031995\"" + Pick(6) + "F7 F7 C-c \"250.5\" Enter" + Pick(7) +
                        "F7 F7 C-o \"Horak\" Enter" + Pick(3) + "F7 snap S-F7 snap PgUp snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 3u);
  EXPECT_EQ(Message(run.snaps[0]), " Filter zapnuty ... Pocet=  2");  // 2 and 6 are left
  EXPECT_EQ(Message(run.snaps[1]), " Filter zruseny ...");
  EXPECT_EQ(Customer(run.snaps[1]).rfind("Ďurik ", 0), 0u);
  EXPECT_EQ(Customer(run.snaps[2]), "Horak       ");  // PgUp passes the marked order 5
  EXPECT_EQ(Order(), (Entries{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(Exists("filter.ind"));
}

TEST_F(FilterScenario, AStepThatFindsNothingKeepsTheOrderAndDropsTheMarker) {
  ScenarioRun run = Run("F2 F7 C-c \"100\" Enter" + Pick(1) + "F7 F7 \"1\" Enter" + Pick(1) + "F7 snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(Message(run.snaps[0]), " Filter nenasiel nic !!!");
  EXPECT_EQ(Customer(run.snaps[0]), "Novotny     ");
  EXPECT_EQ(Order(), (Entries{1, 5}));
  EXPECT_FALSE(Exists("filter.ind"));
}

// A date condition typed as an office writes it; one that does not exist
// is refused and no operator is chosen for it.
TEST_F(FilterScenario, DateConditionsTypedWithDots) {
  ScenarioRun run = Run("F2 F7 C-n \"31.4.1995\" snap C-n \"15.3.1995\"" + Pick(1) + "F7 Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(Message(run.snaps[0]), " Nesprávny dátum");
  EXPECT_EQ(Order(), (Entries{2, 6}));
}

// Esc in the middle of typing a condition keeps the condition typed before
// and chooses no operator.
TEST_F(FilterScenario, EscWhileTypingKeepsTheCondition) {
  Run("F2 F7 C-c \"100\" Enter" + Pick(1) + "C-c \"250\" Esc F7 Esc Esc");
  EXPECT_EQ(Order(), (Entries{1, 5}));
}

// In condition entry paging and new orders are off, the skipped fields can
// be reached (a condition on the deletion mark), and Esc leaves without
// writing the conditions.
TEST_F(FilterScenario, ConditionEntryReachesSkippedFieldsAndWritesNothing) {
  ScenarioRun run = Run("F2 F7 PgUp PgDn F4 Up \"A\"" + Pick(1) + "F7 snap F7 \"Zapisane\" Enter Enter Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(Message(run.snaps[0]), " Filter zapnuty ... Pocet=  1");
  EXPECT_EQ(Order(), (Entries{5}));
  EXPECT_EQ(ReadFile(scenario.dir() / "zakazky.dbf"), table);
}

// The hits on both sides of position 5000 come out once each and in order.
TEST(FilterScenarioLarge, AStepOverSixThousandPositions) {
  Scenario scenario;
  std::string code = "t = dbf.Table('zakazky.dbf', '" + std::string(orders_test::kTableFields) +
                     "', dbf_type='db3', codepage='cp852')\nt.open(dbf.READ_WRITE)\n"
                     "for n in range(1, 6001):\n"
                     "    t.append({'por_cis': n, 'meno': 'Zhoda' if n % 9 == 0 or 4995 <= n <= 5005 else 'Ina'})\n"
                     "t.close()\n";
  orders_test::Python(scenario.dir(), code);
  scenario.WriteFile("zakazky.frm", orders_test::kForm);
  ScenarioRun run = scenario.Run("F2 F7 \"Zhoda\" Enter Enter F7 snap Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::string expected(2, '\0');
  int hits = 0;
  for (int n = 1; n <= 6000; ++n)
    if (n % 9 == 0 || (n >= 4995 && n <= 5005)) {
      expected += static_cast<char>(n & 0xFF);
      expected += static_cast<char>(n >> 8);
      ++hits;
    }
  EXPECT_EQ(ReadFile(scenario.dir() / "zakazky.ind"), expected);
  ASSERT_EQ(run.snaps.size(), 1u);
  std::string message = run.snaps[0][24];
  EXPECT_EQ(message.substr(0, message.find_last_not_of(' ') + 1), " Filter zapnuty ... Pocet=" + std::to_string(hits));
}

// Killed between the copy of the new order and the marker: the next start
// deletes the order file and the marker, so the full order comes back and
// new orders can be made.
TEST_F(FilterScenario, AStepCutOffBeforeTheMarkerLeavesAFullOrderAtTheNextStart) {
  scenario.WriteFile("zakazky.ind", std::string("\0\0\2\0\4\0", 6));
  scenario.WriteFile("zakazky1.ind", std::string("\0\0\1\0\2\0\3\0\4\0\5\0\6\0", 14));
  scenario.WriteFile("temp.ind", std::string("\0\0\2\0\4\0", 6));
  ScenarioRun run = Run("F2 snap F4 Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(Customer(run.snaps[0]).rfind("Ďurik ", 0), 0u);
  EXPECT_EQ(Order(), (Entries{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(orders_test::ReadTable(scenario.dir(), "zakazky").size(), 7u);
  EXPECT_FALSE(Exists("filter.ind"));
}

}  // namespace

namespace {

// Shift+F8 in condition entry undoes a step and stays in condition entry,
// so Esc writes nothing; Shift+F7 there cancels and leaves condition entry.
TEST_F(FilterScenario, UndoAndCancelDuringConditionEntry) {
  ScenarioRun run =
      Run("F2 F7 C-c \"100\" Enter Enter F7 F7 C-o \"Prepisane\" Enter Enter S-F8 snap PgUp snap "
          "F7 S-F7 snap PgUp C-o \"Zmenene\" Enter Esc Esc");
  ASSERT_EQ(run.snaps.size(), 3u);
  EXPECT_EQ(Message(run.snaps[0]), " Filter vrateny spat ... Pocet=  6");
  EXPECT_EQ(Customer(run.snaps[1]).rfind("Ďurik ", 0), 0u) << "no paging in condition entry";
  EXPECT_EQ(Message(run.snaps[2]), " Filter zruseny ...");
  std::vector<orders_test::Record> saved = orders_test::ReadTable(scenario.dir(), "zakazky");
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_EQ(saved[5]["MENO"].rfind("Ďurik ", 0), 0u) << "the conditions were not written";
  EXPECT_EQ(saved[3]["MENO"], "Zmenene     ") << "after the cancel the register edits orders again";
  EXPECT_EQ(Order(), (Entries{1, 2, 3, 4, 5, 6}));
}

}  // namespace

namespace {

// A dealer taken from the code list by its code in condition entry: the list
// repaints the form, the conditions chosen before keep their symbols, and
// the costs are not computed into the conditions.
TEST_F(FilterScenario, ACodeListInConditionEntryKeepsTheConditions) {
  orders_test::SetSetting(scenario.dir(), "cen_dea", 50);
  scenario.WriteFile("dealer",
                     orders_test::CodeList({"Prvy", "Druhy", "Treti", "Stvrty", "Piaty", "Siesty", "Siedmy"}));
  ScenarioRun run = Run("F2 F7 \"Nov\" Enter Enter C-d \"7\" Enter snap Enter snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_NE(run.snaps[0][2].find("Odberate= Nov "), std::string::npos) << run.snaps[0][2];
  EXPECT_NE(run.snaps[1][3].find("Deale=   7        Siedmy"), std::string::npos) << run.snaps[1][3];
  EXPECT_EQ(run.snaps[1][9].find("50.00"), std::string::npos) << run.snaps[1][9];
}

}  // namespace

namespace {

// The program killed for real right after the new record order was copied
// into place and before the marker was written (an interpreter that kills
// its parent once that copy is done); the next start leaves the full order.
TEST_F(FilterScenario, KilledBetweenTheCopyAndTheMarker) {
  const fs::path killer = scenario.dir().parent_path() / "killing-interpreter";
  WriteFile(killer, std::string("#!/bin/sh\n\"") + LAMELIO_TOOLS_DIR +
                        "/lamelio-cmd\" \"$@\"\n"
                        "case \"$2\" in \"copy temp.ind zakazky.ind >nul\") kill -9 $PPID;; esac\n");
  fs::permissions(killer, fs::perms::owner_all);
  setenv("COMSPEC", killer.c_str(), 1);
  ScenarioRun killed = scenario.Run("F2 F7 C-c \"100\" Enter Enter F7 Esc Esc");
  unsetenv("COMSPEC");
  EXPECT_NE(killed.exitCode, 0);
  ASSERT_EQ(Order(), (Entries{1, 5})) << "killed after the copy";
  ASSERT_FALSE(Exists("filter.ind")) << "and before the marker";

  ScenarioRun run = Run("F2 snap F4 snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_EQ(Message(run.snaps[0]), "");
  EXPECT_EQ(Customer(run.snaps[0]).rfind("Ďurik ", 0), 0u);
  EXPECT_NE(run.snaps[1][1].find("Poradie      7"), std::string::npos) << run.snaps[1][1];
  EXPECT_EQ(Order(), (Entries{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(orders_test::ReadTable(scenario.dir(), "zakazky").size(), 7u);
}

}  // namespace

namespace {

// A step that finds nothing leaves a filtered order without the marker, so
// F4 works: the new order comes right after the order's last position, and
// paging over the order writes no order twice.
TEST_F(FilterScenario, ANewOrderAfterAStepThatFoundNothing) {
  ScenarioRun run =
      Run("F2 F7 C-c \"100\" Enter Enter F7 F7 C-o \"Nikto\" Enter Enter F7 F4 C-o \"Nova\" Enter "
          "PgUp PgUp PgDn PgDn snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(Customer(run.snaps[0]), "Nova        ");
  std::vector<orders_test::Record> saved = orders_test::ReadTable(scenario.dir(), "zakazky");
  ASSERT_EQ(saved.size(), 7u) << "one new order, written once";
  EXPECT_EQ(saved[6]["POR_CIS"], "     7");
  EXPECT_EQ(saved[6]["MENO"], "Nova        ");
  EXPECT_EQ(Order(), (Entries{1, 5, 7}));
}

}  // namespace
