// The order register (F2) through the headless driver, on an orders table
// made by python3-dbf with a form of the test's own, read back with dbfread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lists/place_picker.h"
#include "support/kill_tracer.h"
#include "support/orders_fixture.h"
#include "support/scenario.h"
#include "support/small_disk.h"
#include "support/table_fixture.h"

namespace {

using orders_test::kForm;
using orders_test::Record;

class OrderRegisterScenario : public ::testing::Test {
 protected:
  void Install(const std::vector<std::string>& records, const char* form = kForm,
               const char* fields = orders_test::kTableFields) {
    orders_test::MakeTable(scenario.dir(), "zakazky", fields, records);
    scenario.WriteFile("zakazky.frm", form);
  }
  std::vector<Record> Saved() const { return orders_test::ReadTable(scenario.dir(), "zakazky"); }
  ScenarioRun Run(const std::string& keys) const {
    ScenarioRun run = scenario.Run(keys);
    EXPECT_EQ(run.exitCode, 0) << run.output << (run.end ? (*run.end)[24] : "");
    return run;
  }
  static bool Shows(const ScreenText& screen, const std::string& text) {
    for (const std::string& row : screen)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  static std::string Customer(const ScreenText& screen) {
    std::size_t at = screen[2].find("Odberatel ");
    return at == std::string::npos ? "" : screen[2].substr(at + 10, 12);
  }
  bool Logged(const ScenarioRun& run, const std::string& text) const {
    for (const std::string& line : run.log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  Scenario scenario;
};

TEST_F(OrderRegisterScenario, AnEmptyTableGetsItsFirstOrderAtOnce) {
  Install({});
  ScenarioRun run = Run("F2 snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_TRUE(Shows(run.snaps[0], " Zakázka zadávanie ")) << run.snaps[0][0];
  EXPECT_TRUE(Shows(run.snaps[0], "Poradie      1")) << run.snaps[0][1];
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["POR_CIS"], "     1");
  EXPECT_EQ(saved[0]["MENO"], std::string(12, ' '));
}

TEST_F(OrderRegisterScenario, OpensOnTheLastOrderAndPagesOverMarkedOnes) {
  Install({"{'por_cis': 1, 'zmaz': 'A', 'meno': 'Prvy'}", "{'por_cis': 2, 'meno': 'Druhy'}",
           "{'por_cis': 3, 'meno': 'Treti'}", "{'por_cis': 4, 'zmaz': 'A', 'meno': 'Stvrty'}",
           "{'por_cis': 5, 'meno': 'Piaty'}"});
  ScenarioRun run = Run("F2 snap PgUp snap PgDn snap PgDn snap PgUp PgUp snap PgUp snap PgUp snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 7u);
  const char* expected[] = {"Piaty", "Treti", "Piaty", "Piaty", "Druhy", "Prvy", "Prvy"};
  for (std::size_t i = 0; i < 7; ++i)
    EXPECT_EQ(Customer(run.snaps[i]).substr(0, std::string(expected[i]).size()), expected[i]) << i;
  EXPECT_TRUE(Logged(run, "delay 200 |  Posledna veta dalej len cez F4 !!!"));
  EXPECT_TRUE(Logged(run, "delay 200 |  Toto bola prvá veta !!!"));
  EXPECT_EQ(Saved().size(), 5u);
}

TEST_F(OrderRegisterScenario, F4AppendsAnOrderNumberedByItsRecord) {
  std::vector<std::string> records;
  for (int n = 1; n <= 12; ++n)
    records.push_back("{'por_cis': " + std::to_string(n) + ", 'meno': 'Zakaznik " + std::to_string(n) + "'}");
  Install(records);
  // The cursor starts again on the first field that is not skipped.
  ScenarioRun run = Run("F2 F4 snap \"Novy\" Enter PgUp snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_TRUE(Shows(run.snaps[0], "Poradie     13")) << run.snaps[0][1];
  EXPECT_EQ(Customer(run.snaps[0]), std::string(12, ' '));
  EXPECT_EQ(Customer(run.snaps[1]), "Zakaznik 12 ");
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 13u);
  EXPECT_EQ(saved[12]["POR_CIS"], "    13");
  EXPECT_EQ(saved[12]["MENO"], "Novy        ");
  EXPECT_EQ(saved[11]["MENO"], "Zakaznik 12 ");
}

// A refused new order leaves the register: what the user types next for
// the new customer never reaches the order shown before.
TEST_F(OrderRegisterScenario, F4OnAFullTableLeavesTheRegister) {
  std::vector<std::string> records;
  for (int n = 1; n <= 65535; ++n) {
    std::string number = std::to_string(n);
    records.push_back(std::string(6 - number.size(), ' ') + number + " Meno " + number);
  }
  std::string table = MakeDbf({{"POR_CIS", 'N', 6}, {"ZMAZ", 'C', 1}, {"MENO", 'C', 12}}, records);
  scenario.WriteFile("zakazky.dbf", table);
  scenario.WriteFile("zakazky.frm", " Poradie $(:POR_CIS) Zmaz $(:ZMAZ)\r\n Odberatel $(:MENO)\r\n");
  ScenarioRun run = Run("F2 F4 snap \"X\" Enter snap Esc");
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_EQ(run.snaps[0][24].rfind(" Tabulka uz ma 65535 viet", 0), 0u) << run.snaps[0][24];
  EXPECT_TRUE(Shows(run.snaps[0], "Poradie  65535")) << run.snaps[0][1];
  EXPECT_TRUE(Shows(run.snaps[1], " F1-Help F2-Zakázka ")) << run.snaps[1][0];
  EXPECT_EQ(ReadFile((scenario.dir() / "zakazky.dbf").string()), table);
}

TEST_F(OrderRegisterScenario, TypingReplacesABlankEditsAndEnterKeeps) {
  Install({"{'por_cis': 1, 'meno': 'Anna', 'cena': 100, 'zaloha': 40}"});
  // A blank opens the value as it is, with nothing typed; End starts the
  // line editor with End pressed; a digit replaces the value.
  Run("F2 Space Enter C-o End \"s\" Enter C-c \"5\" Enter Esc Esc");
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["MENO"], "Annas       ");
  EXPECT_EQ(saved[0]["CENA"], "     5.00");
  EXPECT_EQ(saved[0]["DOPLATKY"], "  -35.00");
}

TEST_F(OrderRegisterScenario, EnterKeepsTheValueAndAppliesTheRules) {
  Install({"{'por_cis': 1, 'cena': 100, 'zaloha': 40}"});
  Run("F2 C-c Enter Esc Esc");
  std::vector<Record> saved = Saved();
  EXPECT_EQ(saved[0]["CENA"], "   100.00");
  EXPECT_EQ(saved[0]["DOPLATKY"], "   60.00");
}

// The balance is written in the width of DOPLATKY (8), not of the deposit
// just edited (10), so that it reads back as the same amount.
TEST_F(OrderRegisterScenario, TheBalanceFitsItsOwnField) {
  Install({"{'por_cis': 1}", "{'por_cis': 2}"});
  // After the deposit the cursor passes the computed fields and opens the
  // blinds, which Esc leaves.
  Run("F2 PgUp C-c \"423.45\" Enter \"300\" Enter Esc PgDn C-c \"100\" Enter \"250\" Enter Esc Esc Esc");
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0]["CENA"], "   423.45");
  EXPECT_EQ(saved[0]["ZALOHA"], "    300.00");
  EXPECT_EQ(saved[0]["DOPLATKY"], "  123.45");
  EXPECT_EQ(saved[1]["DOPLATKY"], " -150.00") << "a deposit above the price";
}

TEST_F(OrderRegisterScenario, TheDeadlineFollowsTheOrderDate) {
  orders_test::SetSetting(scenario.dir(), "doba_dod", 14);
  Install({"{'por_cis': 1}", "{'por_cis': 2, 'lehota': datetime.date(1995, 1, 1)}"});
  // Order 2: Enter on a blank order date gives no deadline. Order 1: the
  // date is typed day, month, year, each box ending when it is full.
  ScenarioRun run = Run("F2 C-n Enter PgUp C-n \"01031995\" snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_TRUE(Shows(run.snaps[0], "Nakup 01.03.1995   Lehota 15.03.1995")) << run.snaps[0][7];
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0]["NAKUP"], "19950301");
  EXPECT_EQ(saved[0]["LEHOTA"], "19950315");
  EXPECT_EQ(saved[1]["LEHOTA"], std::string(8, ' '));
}

// A dealer picked by the code typed into DEALER: no list is shown, the name
// comes from the list, and the costs follow from the people and the blinds.
TEST_F(OrderRegisterScenario, ADealerByItsCodeAndTheCosts) {
  orders_test::SetSetting(scenario.dir(), "cen_dea", 50);
  orders_test::SetSetting(scenario.dir(), "cen_mon", 20);
  scenario.WriteFile("dealer",
                     orders_test::CodeList({"Prvy", "Druhy", "Treti", "Stvrty", "Piaty", "Siesty", "Siedmy"}));
  BlindItem blind;
  blind.Width = 100, blind.Height = 100, blind.Colour = ShortString::FromBytes("1    ");
  scenario.WriteFile("zaluzie.dat", orders_test::BlindChain(std::vector<BlindItem>(6, blind)));
  Install({"{'por_cis': 1, 'm1': 1, 'm2': 2, 'zaluzia': 1}"});
  ScenarioRun run = Run("F2 C-d \"7\" Enter snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_TRUE(Shows(run.snaps[0], "Dealer   7        Siedmy")) << run.snaps[0][3];
  EXPECT_TRUE(Shows(run.snaps[0], "Plocha =  6.000 poc=  6")) << run.snaps[0][22];
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["DEALER"], "  7");
  EXPECT_EQ(saved[0]["MDEALER"], "Siedmy         ");
  EXPECT_EQ(saved[0]["NAKL_D"], "  50.00");
  EXPECT_EQ(saved[0]["NAKL_M"], "   0.00");
  EXPECT_EQ(saved[0]["NAKL_M1"], "  60.00");
  EXPECT_EQ(saved[0]["NAKL_M2"], " 60.00");
  EXPECT_EQ(saved[0]["NAKL_M3"], "   0.00");
  EXPECT_EQ(saved[0]["NAKLADY"], "   170.00");
}

// Enter on an empty DEALER opens the dealers' list; Esc takes the entry
// under the cursor, and the register's screen is built again.
TEST_F(OrderRegisterScenario, EnterOpensTheListAndTheScreenIsRebuilt) {
  scenario.WriteFile("dealer", orders_test::CodeList({"Prvy", "Druhy"}));
  Install({"{'por_cis': 1, 'meno': 'Anna'}"});
  ScenarioRun run = Run("F2 C-d Enter snap Esc snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_TRUE(Shows(run.snaps[0], " Dealeri    ───── Priezvisko ─────")) << run.snaps[0][1];
  EXPECT_TRUE(Shows(run.snaps[1], " Zakázka zadávanie ")) << run.snaps[1][0];
  EXPECT_FALSE(Shows(run.snaps[1], "Priezvisko")) << "the list is gone";
  EXPECT_TRUE(Shows(run.snaps[1], "Dealer   1        Prvy")) << run.snaps[1][3];
  EXPECT_EQ(Customer(run.snaps[1]), "Anna        ");
  std::vector<Record> saved = Saved();
  EXPECT_EQ(saved[0]["DEALER"], "  1");
  EXPECT_EQ(saved[0]["MDEALER"], "Prvy           ");
}

TEST_F(OrderRegisterScenario, APlaceByItsCodeFillsItsNameAndTown) {
  std::string places;
  for (const char* name : {"Obchodna", "Hlavna"}) {
    PlaceEntryBytes b = EncodePlaceEntry({static_cast<std::int16_t>(places.size() / kPlaceEntrySize + 1),
                                          ShortString::FromBytes(name), 1, ShortString::FromBytes("Trnava"), 0});
    places.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  scenario.WriteFile("miesto", places);
  Install({"{'por_cis': 1}"});
  Run("F2 C-a \"2\" Enter Esc Esc");
  std::vector<Record> saved = Saved();
  EXPECT_EQ(saved[0]["STVRT"], "  2");
  EXPECT_EQ(saved[0]["SSTVRT"], "Hlavna      ");
  EXPECT_EQ(saved[0]["SMESTO"], "Trnava    ");
}

// Moving is not writing: a town chosen for the empty line after the places,
// and the list left, stores no place with a blank name.
TEST_F(OrderRegisterScenario, ThePlaceListStoresNoPlaceWithABlankName) {
  const auto entry = [](std::int16_t code, const char* name, const char* area) {
    PlaceEntryBytes b = EncodePlaceEntry({code, ShortString::FromBytes(name), 1, ShortString::FromBytes(area), 0});
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  };
  const std::string places = entry(1, "Obchodna", "Trnava") + entry(2, "Hlavna", "Trnava");
  scenario.WriteFile("miesto", places);
  scenario.WriteFile("mesto", entry(1, "Trnava", "Trnavsky"));
  Install({"{'por_cis': 1}"});
  Run("F2 C-a Enter Down Down Down Enter Esc Esc Esc Esc");
  EXPECT_EQ(ReadFile((scenario.dir() / "miesto").string()), places);
}

// Up sets the skip direction: after an edit the cursor passes the computed
// field after it upwards and stays on the field just edited.
TEST_F(OrderRegisterScenario, AfterUpTheSkippedFieldsArePassedUpwards) {
  Install({"{'por_cis': 1}"});
  Run("F2 C-c Up Enter \"01031995\" Esc Esc");
  std::vector<Record> saved = Saved();
  EXPECT_EQ(saved[0]["NAKUP"], "19950301");
  EXPECT_EQ(saved[0]["CENA"], std::string(9, ' '));
}

TEST_F(OrderRegisterScenario, TabOpensTheBlindsAndTheCursorComesBack) {
  Install({"{'por_cis': 1, 'meno': 'Anna'}"});
  ScenarioRun run = Run("F2 Tab snap \"120\" Enter \"150\" Enter \"1\" Enter Esc snap \"Zoe\" Enter Esc Esc");
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_TRUE(Shows(run.snaps[0], "Plocha =  0.000 poc=  0")) << run.snaps[0][22];
  EXPECT_TRUE(Shows(run.snaps[1], "120.00 x 150.00   1")) << run.snaps[1][13];
  EXPECT_TRUE(Shows(run.snaps[1], "Plocha =  1.800 poc=  1")) << run.snaps[1][22];
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["MENO"], "Zoe         ") << "typed into the field the cursor came back to";
  EXPECT_EQ(saved[0]["ZALUZIA"], "    1");

  std::string blinds = ReadFile((scenario.dir() / "zaluzie.dat").string());
  ASSERT_EQ(blinds.size(), 3 * kBlindItemSize) << "the reserved record, the blind, the entry line";
  BlindItemBytes bytes{};
  std::copy_n(blinds.begin() + kBlindItemSize, kBlindItemSize, bytes.begin());
  BlindItem item = DecodeBlindItem(bytes);
  EXPECT_EQ(item.Width, 120);
  EXPECT_EQ(item.Height, 150);
  EXPECT_EQ(item.Colour.str(), "1    ");
  EXPECT_EQ(item.Next, 2);
}

// A blind typed on the entry line and left without Down is no blind of the
// order: the costs count only the blinds the summary shows.
TEST_F(OrderRegisterScenario, TheCostsCountNoBlindLeftOnTheEntryLine) {
  orders_test::SetSetting(scenario.dir(), "cen_mer", 100);
  orders_test::SetSetting(scenario.dir(), "cen_mon", 20);
  Install({"{'por_cis': 1, 'merac': 1, 'm1': 1}"});
  ScenarioRun run = Run("F2 Tab \"120\" Enter \"150\" Enter \"1\" Enter \"100\" Enter \"100\" Enter Tab snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_TRUE(Shows(run.snaps[0], "Plocha =  1.800 poc=  1")) << run.snaps[0][22];
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["NAKL_M"], " 180.00");
  EXPECT_EQ(saved[0]["NAKL_M1"], "  20.00");
  EXPECT_EQ(saved[0]["NAKLADY"], "   200.00");
}

// Del on the entry line only clears it: the blind sent down before it stays
// the order's, on the form and in the costs.
TEST_F(OrderRegisterScenario, DelOnTheEntryLineKeepsTheBlindBeforeIt) {
  orders_test::SetSetting(scenario.dir(), "cen_mer", 100);
  orders_test::SetSetting(scenario.dir(), "cen_mon", 20);
  Install({"{'por_cis': 1, 'merac': 1, 'm1': 1}"});
  ScenarioRun run =
      Run("F2 Tab \"120\" Enter \"150\" Enter \"1\" Enter \"100\" Enter \"100\" Enter Del Tab snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_TRUE(Shows(run.snaps[0], "Plocha =  1.800 poc=  1")) << run.snaps[0][22];
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["NAKL_M"], " 180.00");
  EXPECT_EQ(saved[0]["NAKL_M1"], "  20.00");
}

TEST_F(OrderRegisterScenario, CtrlWithoutAHotKeyOrWithAnExtendedKeyDoesNothing) {
  Install({"{'por_cis': 1, 'meno': 'Prvy'}", "{'por_cis': 2, 'meno': 'Druhy'}"});
  Run("F2 C-e C-PgUp C-PgDn C-Up \"Q\" Enter Esc Esc");
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0]["MENO"], "Prvy        ");
  EXPECT_EQ(saved[1]["MENO"], "Q           ");
}

TEST_F(OrderRegisterScenario, CtrlWithALabelsLetterJumpsToItsField) {
  Install({"{'por_cis': 1}"});
  Run("F2 C-y \"50\" Enter Esc C-o \"Eva\" Enter Esc Esc");
  std::vector<Record> saved = Saved();
  EXPECT_EQ(saved[0]["ZALOHA"], "     50.00");
  EXPECT_EQ(saved[0]["MENO"], "Eva         ");
}

// A form whose last item is a field that is not skipped: the blinds open
// when the cursor passes it, and after them the cursor stays on that field
// for the next key instead of opening the blinds again.
TEST_F(OrderRegisterScenario, ALastFieldThatIsNotSkippedOpensTheBlindsOnce) {
  Install({"{'por_cis': 1}"}, " Poradie $(:POR_CIS)\r\n Odberatel $(:MENO)\r\n",
          "POR_CIS N(4,0); MENO C(10); ZALUZIA N(4,0)");
  ScenarioRun run = Run("F2 \"Eva\" Enter Esc \"Zoe\" Enter Esc Esc Esc");
  std::vector<Record> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["MENO"], "Zoe       ");
  EXPECT_EQ(saved[0]["ZALUZIA"], "   1");
}

// The demo installation's orders as a newcomer meets them: the last order
// with its blinds and costs, and paging back past the orders marked for
// deletion (29, 17 and 6).
TEST(DemoOrderRegister, TheLastOrderAndPagingPastTheMarkedOnes) {
  Scenario scenario;
  ASSERT_TRUE(MakeDemo(scenario.dir()));
  ScenarioRun run = scenario.Run("F2 snap PgUp*31 snap PgUp snap Esc Esc \"a\"");  // the demo asks before it ends
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 3u);
  EXPECT_NE(run.snaps[0][1].find("Poradové číslo    40         Séria K       sYmbol 95040"), std::string::npos)
      << run.snaps[0][1];
  EXPECT_NE(run.snaps[0][22].find("Plocha =  4.080 poc=  5"), std::string::npos) << run.snaps[0][22];
  EXPECT_NE(run.snaps[1][1].find("sYmbol 95007"), std::string::npos) << run.snaps[1][1];
  EXPECT_NE(run.snaps[2][1].find("sYmbol 95005"), std::string::npos) << run.snaps[2][1];
}

// A new order on the demo gets its customer's town typed like the street:
// the town field of the demo's form is one the cursor stops on.
TEST(DemoOrderRegister, TheCustomersTownIsTyped) {
  Scenario scenario;
  ASSERT_TRUE(MakeDemo(scenario.dir()));
  ScenarioRun run = scenario.Run("F2 F4 C-e \"Nitra\" Enter Esc Esc \"a\"");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<Record> saved = orders_test::ReadTable(scenario.dir(), "zakazky");
  ASSERT_EQ(saved.size(), 41u);
  EXPECT_EQ(saved[40]["OBEC"], "Nitra" + std::string(15, ' '));
  EXPECT_EQ(saved[40]["TELEFON"], std::string(15, ' '));
}

// A new order killed at any write of its append: dbfread (which reads to
// the end mark, whatever the header counts) and python3-dbf (which takes
// the header's count) read the table as it was before or as it is after,
// whole, never with a record half there; and the next start keeps it so.
TEST_F(OrderRegisterScenario, ANewOrderKilledAtAnyWriteIsThereWholeOrNotAtAll) {
  Install({"{'por_cis': 1, 'meno': 'Anna'}", "{'por_cis': 2, 'meno': 'Boris'}"});
  const std::filesystem::path dir = scenario.dir(), saved = dir.parent_path() / "saved";
  const std::filesystem::path keys = dir.parent_path() / "append-keys";
  std::ofstream(keys) << "F2 F4 Esc Esc";
  std::filesystem::copy(dir, saved, std::filesystem::copy_options::recursive);
  const std::vector<std::string> argv = {LAMELIO_HEADLESS, "--dir", dir.string(), "--keys-file", keys.string()};
  const kill_tracer::TracedRun whole = kill_tracer::Run(argv, dir, 0);
  if (!whole.traced) GTEST_SKIP() << "no kill points: " << whole.why;
  ASSERT_EQ(whole.exitCode, 0);
  const std::string readers =
      "print([(r['POR_CIS'], r['MENO'].strip()) for r in dbfread.DBF('zakazky.dbf', encoding='cp852')])\n"
      "t = dbf.Table('zakazky.dbf'); t.open(dbf.READ_ONLY)\n"
      "print([(int(r.por_cis), r.meno.strip()) for r in t]); t.close()\n";
  const std::string before = "[(1, 'Anna'), (2, 'Boris')]", after = "[(1, 'Anna'), (2, 'Boris'), (3, '')]";
  auto wholeOrNot = [&](const std::string& read) {
    std::istringstream lines(read);
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(line == before || line == after) << line;
  };
  int kills = 0;
  for (std::size_t at = 1; at <= whole.points.size(); ++at) {
    if (whole.points[at - 1].file != "zakazky.dbf") continue;
    SCOPED_TRACE("killed at " + whole.points[at - 1].call + " " + std::to_string(at));
    std::filesystem::remove_all(dir);
    std::filesystem::copy(saved, dir, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(kill_tracer::Run(argv, dir, static_cast<long>(at)).killed);
    ++kills;
    wholeOrNot(orders_test::Python(dir, readers));
    Run("F2 Esc Esc");
    wholeOrNot(orders_test::Python(dir, readers));
  }
  EXPECT_GE(kills, 3);  // the record's bytes, its deletion flag, the header's count
}

// A new order refused on a full disk leaves the register after the disk
// message, so that the keys typed next for the new customer change no
// stored order (they once went into order 40); with room enough the new
// order is made and gets them. dbfread reads the orders back.
TEST(DemoOrderRegister, ANewOrderOnAFullDiskNeverTurnsTypingIntoAnEdit) {
  for (const std::size_t room : {0, 1024, 4096, 64 * 1024}) {
    SCOPED_TRACE(std::to_string(room) + " bytes free");
    Scenario scenario;
    SmallDisk disk(1024 * 1024, scenario.dir());
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    ASSERT_TRUE(MakeDemo(scenario.dir()));
    InstallSettingsTable(scenario.dir());  // Esc in the main menu ends the program
    const std::vector<Record> before = orders_test::ReadTable(scenario.dir(), "zakazky");
    ASSERT_EQ(before.size(), 40u);
    disk.Fill(room);

    ScenarioRun run = scenario.Run(
        "F2 F4 snap C-o \"Novak Jan\" Enter C-u \"Hlavna 1\" Enter C-c \"1000\" Enter Tab snap Esc Esc Esc");
    disk.Free();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<Record> after = orders_test::ReadTable(scenario.dir(), "zakazky");
    ASSERT_GE(after.size(), 40u);
    EXPECT_EQ(std::vector<Record>(after.begin(), after.begin() + 40), before);
    ASSERT_EQ(run.snaps.size(), 2u);
    if (after.size() == 40) {
      EXPECT_NE(run.snaps[0][24].find("Chyba zápisu na disk"), std::string::npos) << run.snaps[0][24];
      EXPECT_NE(run.snaps[0][1].find("Poradové číslo    40"), std::string::npos) << run.snaps[0][1];
      EXPECT_NE(run.snaps[1][0].find(" F1-Help F2-Zakázka "), std::string::npos) << run.snaps[1][0];
    } else {
      ASSERT_EQ(after.size(), 41u);
      EXPECT_EQ(after[40]["MENO"].substr(0, 9), "Novak Jan");
    }
  }
}

}  // namespace

namespace {

// An orders table named out of the working folder is never opened: the
// register ends as for a table that is not there, and the table outside
// stays as it was, with no record order beside it.
TEST_F(OrderRegisterScenario, AnOrdersTableOutsideTheFolderIsNeverOpened) {
  const std::filesystem::path outside = scenario.dir().parent_path();
  orders_test::MakeTable(outside, "zz", orders_test::kTableFields, {"{'por_cis': 1, 'meno': 'Outside'}"});
  const std::string before = ReadFile(outside / "zz.dbf");
  for (const char* name : {"../zz", "..\\zz", ".\\..\\zz"}) {
    SCOPED_TRACE(name);
    orders_test::Python(scenario.dir(), std::string("t = dbf.Table('option.dbf'); t.open(dbf.READ_WRITE)\n") +
                                            "with t[0] as r: r.zalu_for = '" + name + "'\nt.close()\n");
    ScenarioRun run = Run("F2 \"x\" F4 Esc Esc");
    ASSERT_TRUE(run.end);
    EXPECT_FALSE(Shows(*run.end, "Outside"));
    EXPECT_NE(run.output.find("Subor bud nejestvuje, alebo nieje spravna cesta."), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(outside / "zz.dbf"), before);
    EXPECT_FALSE(std::filesystem::exists(outside / "zz.ind"));
  }
}

}  // namespace
