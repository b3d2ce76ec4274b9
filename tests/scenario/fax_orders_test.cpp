// FAX orders as the user meets them: F5, F4, a number (0 for a new FAX),
// the sheet in the viewer; the orders table made and read by Debian's dBASE
// modules, the blinds file built from reals worked out from the format.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/fax_test_support.h"
#include "support/orders_fixture.h"
#include "support/scenario.h"
#include "support/small_disk.h"

using namespace fax_test;

namespace {

const std::string kTool = "/usr/bin/python3 '" LAMELIO_SOURCE_DIR "/tests/reports/fax_orders_table.py'";

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

std::string Al2(double m2, int pieces) {
  char text[64];
  std::snprintf(text, sizeof text, "│   Al=%7.3f m2  počet=%3dks │", m2, pieces);
  return text;
}

// One blind of a chain: its size and colour; deleted ones stay in the chain.
struct Blind {
  std::uint32_t width, height;
  std::string colour;
  bool deleted = false;
};

class FaxOrders : public ::testing::Test {
 protected:
  // The orders (S|SYMC|FAX|ZMAZ), each with its blinds; every chain ends in
  // an empty entry line, as the blinds window leaves it. fax.dat holds last.
  void Install(const std::vector<std::pair<std::string, std::vector<Blind>>>& orders, const std::string& last) {
    std::string blinds = BlindRecord(0, 0, 0, 0, "     ");  // record 0 belongs to no chain
    std::string table;
    std::int32_t index = 1;
    for (const auto& [order, chain] : orders) {
      table += order + "|" + std::to_string(index) + "\n";
      for (std::size_t i = 0; i <= chain.size(); ++i, ++index) {
        std::int32_t prev = i == 0 ? 0 : index - 1, next = i == chain.size() ? 0 : index + 1;
        if (i == chain.size()) blinds += BlindRecord(prev, next, 0, 0, "     ");
        else blinds += BlindRecord(prev, next, chain[i].width, chain[i].height, chain[i].colour, chain[i].deleted);
      }
    }
    scenario_->WriteFile("zaluzie.dat", blinds);
    scenario_->WriteFile("fax.dat", last + "\r\n");
    std::filesystem::create_directory(scenario_->dir() / "faxy");
    std::string command = "printf '%s' '" + table + "' | " + kTool + " make '" + scenario_->dir().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  void SetOption(const std::string& key, int value) {
    std::string command = kTool + " set '" + scenario_->dir().string() + "' " + key + " " + std::to_string(value);
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  ScenarioRun Run(const std::string& keys) { return scenario_->Run(keys, {"--date", "1995-03-06"}); }

  // S|SYMC|FAX of every order, as stored.
  std::string Orders() { return CommandOutput(kTool + " dump '" + scenario_->dir().string() + "'"); }
  std::string Counter() { return FileBytes(scenario_->dir() / "fax.dat"); }
  std::string Sheet() { return FileBytes(scenario_->dir() / "faxy" / "f950306.txt"); }
  bool SheetExists() { return std::filesystem::exists(scenario_->dir() / "faxy" / "f950306.txt"); }

  // No work file of the run is left, here or in faxy\.
  void ExpectNoWorkFiles() {
    for (const char* name : {"f950306.$$$", "f950306.$$1", "f950306.$$2", "fax.$$$", "faxy/f950306.$$$"})
      EXPECT_FALSE(std::filesystem::exists(scenario_->dir() / name)) << name;
  }

  // A fresh, empty working directory.
  void Fresh() { scenario_ = std::make_unique<Scenario>(); }

  std::unique_ptr<Scenario> scenario_ = std::make_unique<Scenario>();
};

const std::vector<std::pair<std::string, std::vector<Blind>>> kThreeUnordered = {
    {"A|00001|| ", {{120, 150, "101"}}},
    {"A|00002|0| ", {{60, 80, "1"}}},
    {"A|00003||A", {{100, 100, "7"}}},
    {"A|00004|4| ", {{200, 200, "7"}}},
};

// The sheet of kThreeUnordered as FAX 5: the order marked for deletion is
// neither numbered nor ordered, the one of FAX 4 is left alone.
std::string SheetOfThreeUnordered() {
  Paper paper(60, 80);
  paper.Put(1, 1, Title(5, 1)).Head(1, true);
  paper.Put(1, 6, Row2("A00001", 120, 150, 1, "101")).Put(1, 7, kRowsEnd2).Put(1, 8, Col2(1.8, 1));
  paper.Put(1, 9, kRowsBegin2).Put(1, 10, Row2("A00002", 60, 80, 1, "1")).Put(1, 11, kRowsEnd2);
  paper.Put(1, 12, Col2(0, 0)).Put(1, 13, Al2(0.5, 1)).Put(1, 14, kTotalsBottom2);
  paper.Put(1, 60, Grand(0.5, 1, 1.8, 1));
  return Readable(paper.Bytes());
}

TEST_F(FaxOrders, ANewFaxNumbersEveryUnorderedOrderAndOrdersTheirBlinds) {
  Install(kThreeUnordered, "4");
  ScenarioRun run = Run("F5 F4 snap Enter snap Esc Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_NE(run.snaps[0][10].find("│ ( Buď zadáš existujúce číslo, alebo 0 vytvor ďalší z nezaradených.) │"),
            std::string::npos);
  EXPECT_NE(run.snaps[0][12].find("│       Zadaj číslo faxu :        0     Posledný mal číslo :     4    │"),
            std::string::npos)
      << run.snaps[0][12];
  EXPECT_NE(run.snaps[0][9].find(" Podmienka "), std::string::npos);
  EXPECT_NE(run.snaps[1][0].find(" Prezerač súboru faxy\\f950306.txt"), std::string::npos) << run.snaps[1][0];

  EXPECT_EQ(Orders(), "A|00001|    5\nA|00002|    5\nA|00003|     \nA|00004|    4\n");
  EXPECT_EQ(Counter(), "5\r\n");
  EXPECT_EQ(Readable(Sheet()), SheetOfThreeUnordered());
  ExpectNoWorkFiles();
  bool shownWhileWriting = false;
  for (const std::string& line : run.log)
    shownWhileWriting |=
        line.find(" delay 400 | ") != std::string::npos && line.ends_with(" Vytváram textovú zostavu.");
  EXPECT_TRUE(shownWhileWriting) << ::testing::PrintToString(run.log);
}

// Without a number above 0 in fax.dat (emptied by a power cut, damaged,
// deleted) a new number follows the highest FAX number of the orders, so it never
// joins new orders to a FAX already sent; the numbering message says when
// fax.dat was there but unreadable. A readable fax.dat is followed as it is:
// numbers above it were given by a run that made no sheet.
TEST_F(FaxOrders, ANewNumberFollowsTheOrdersWhenTheCounterHoldsNone) {
  const struct {
    const char* counter;  // nullptr: no fax.dat
    int number;
    bool unreadable;
  } cases[] = {
      {"", 5, true},   {"x", 5, true},  {nullptr, 5, false}, {"0", 5, false},
      {"2", 3, false}, {"4", 5, false}, {"9", 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("fax.dat: ") + (c.counter ? c.counter : "none"));
    Fresh();
    Install(kThreeUnordered, c.counter ? c.counter : "");
    if (!c.counter) std::filesystem::remove(scenario_->dir() / "fax.dat");
    ScenarioRun run = Run("F5 F4 Enter Esc Esc Esc");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string n = std::to_string(c.number);
    const std::string field = std::string(5 - n.size(), ' ') + n;
    EXPECT_EQ(Orders(), "A|00001|" + field + "\nA|00002|" + field + "\nA|00003|     \nA|00004|    4\n");
    EXPECT_EQ(Counter(), n + "\r\n");
    // An unreadable counter is told beside the new number for a moment of
    // its own, without waiting for a key.
    bool toldForAMoment = false, waited = false;
    for (const std::string& line : run.log) {
      const bool told = line.find("Priradzujem nové číslo FAXu =     " + n + "  Súbor fax.dat je nečitateľný.") !=
                        std::string::npos;
      toldForAMoment |= told && line.find(" delay 1500 | ") != std::string::npos;
      waited |= told && line.find(" wait") != std::string::npos;
    }
    EXPECT_EQ(toldForAMoment, c.unreadable) << ::testing::PrintToString(run.log);
    EXPECT_FALSE(waited);
  }
}

// 0 typed, Esc and an emptied field all ask for a new FAX; so does 0,9,
// whose comma is a decimal separator (not 9).
TEST_F(FaxOrders, ZeroEscAndAnEmptyEntryAllMakeANewFax) {
  for (const char* entry : {"\"0\" Enter", "\"12\" Esc", "Del*5 Enter", "\"0,9\" Enter"}) {
    Fresh();
    Install(kThreeUnordered, "4");
    ScenarioRun run = Run(std::string("F5 F4 ") + entry + " Esc Esc Esc");
    EXPECT_EQ(run.exitCode, 0) << entry << run.output;
    EXPECT_EQ(Orders(), "A|00001|    5\nA|00002|    5\nA|00003|     \nA|00004|    4\n") << entry;
    EXPECT_EQ(Counter(), "5\r\n") << entry;
  }
}

TEST_F(FaxOrders, AnEarlierNumberReprintsExactlyItsOrdersAndLeavesTheCounter) {
  Install({{"A|00001|3| ", {{120, 150, "101"}}},
           {"A|00002|0| ", {{60, 80, "1"}}},
           {"A|00003|3| ", {{100, 120, "7"}}},
           {"A|00004|3|A", {{200, 200, "7"}}},
           {"A|00005|5| ", {{200, 200, "7"}}}},
          "5");
  ScenarioRun run = Run("F5 F4 \"3\" Enter Esc Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Orders(), "A|00001|    3\nA|00002|    0\nA|00003|    3\nA|00004|    3\nA|00005|    5\n");
  EXPECT_EQ(Counter(), "5\r\n");
  Paper paper(60, 80);
  paper.Put(1, 1, Title(3, 1)).Head(1, true);
  paper.Put(1, 6, Row2("A00001", 120, 150, 1, "101")).Put(1, 7, kRowsEnd2).Put(1, 8, Col2(1.8, 1));
  paper.Put(1, 9, kRowsBegin2).Put(1, 10, Row2("A00003", 100, 120, 1, "7")).Put(1, 11, kRowsEnd2);
  paper.Put(1, 12, Col2(1.2, 1)).Put(1, 13, kTotalsBottom2).Put(1, 60, Grand(0, 0, 3.0, 2));
  EXPECT_EQ(Readable(Sheet()), Readable(paper.Bytes()));
  ExpectNoWorkFiles();
}

// A new FAX takes the orders it numbers and those that carried its number
// already (given by a run that made no sheet), in the record order, the
// latter also when they come before and after the ones it numbers.
TEST_F(FaxOrders, ANewFaxAlsoTakesTheOrdersThatCarriedItsNumber) {
  Install({{"A|00001|6| ", {{120, 150, "101"}}},
           {"A|00002|| ", {{60, 80, "1"}}},
           {"A|00003|6|A", {{200, 200, "7"}}},
           {"A|00004|6| ", {{100, 120, "7"}}}},
          "5");
  ScenarioRun run = Run("F5 F4 Enter Esc Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Orders(), "A|00001|    6\nA|00002|    6\nA|00003|    6\nA|00004|    6\n");
  EXPECT_EQ(Counter(), "6\r\n");
  Paper paper(60, 80);
  paper.Put(1, 1, Title(6, 1)).Head(1, true);
  paper.Put(1, 6, Row2("A00001", 120, 150, 1, "101")).Put(1, 7, kRowsEnd2).Put(1, 8, Col2(1.8, 1));
  paper.Put(1, 9, kRowsBegin2).Put(1, 10, Row2("A00002", 60, 80, 1, "1")).Put(1, 11, kRowsEnd2);
  paper.Put(1, 12, Col2(0, 0)).Put(1, 13, Al2(0.5, 1)).Put(1, 14, kRowsBegin2);
  paper.Put(1, 15, Row2("A00004", 100, 120, 1, "7")).Put(1, 16, kRowsEnd2);
  paper.Put(1, 17, Col2(1.2, 1)).Put(1, 18, kTotalsBottom2).Put(1, 60, Grand(0.5, 1, 3.0, 2));
  EXPECT_EQ(Readable(Sheet()), Readable(paper.Bytes()));
  ExpectNoWorkFiles();
}

// The FAX number is read as every number field reads a typed number: what
// is no number says so and asks again, the entry showing 0 as at first, and
// numbers no order; a number is used as typed, one of no FAX included.
TEST_F(FaxOrders, ATypedNumberIsReadAsInEveryNumberField) {
  const char* notFound = "Nenájdený žiaden FAXový vstup pod číslom     -3.";
  const struct {
    const char* keys;
    bool refused;
    const char* message = "";  // the message of a number that is used
  } cases[] = {
      {"\"3\" Enter", false},    {"\"+3\" Enter", false},  {"\" 3 \" Enter", false},
      {"\"3,7\" Enter", false},  {"\"3.0\" Enter", false}, {"\"-3\" Enter", false, notFound},
      {"\"abc\" Enter", true},   {"\"3a\" Enter", true},   {"\"1,2,3\"", true},  // a full entry ends it
      {"\"1 23\" Enter", true},  {"\"--3\" Enter", true},  {"\"3-\" Enter", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Fresh();
    Install({{"A|00001|3| ", {{120, 150, "101"}}}, {"A|00002|| ", {{60, 80, "1"}}}}, "4");
    // After a refusal the clerk types 3; the sheet of FAX 3 is then left with Esc.
    const bool sheet = c.refused || *c.message == '\0';
    ScenarioRun run =
        Run("F5 F4 " + std::string(c.keys) + " snap" + (c.refused ? " \"3\" Enter" : "") + (sheet ? " Esc" : "") +
            " Esc Esc");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.snaps.size(), 1u);
    if (c.refused) {
      EXPECT_NE(run.snaps[0][24].find("Nesprávne číslo"), std::string::npos) << run.snaps[0][24];
      EXPECT_NE(run.snaps[0][12].find("Zadaj číslo faxu :        0  "), std::string::npos) << run.snaps[0][12];
    } else if (!sheet) {
      EXPECT_NE(run.snaps[0][24].find(c.message), std::string::npos) << run.snaps[0][24];
    }
    EXPECT_EQ(Orders(), "A|00001|    3\nA|00002|     \n");
    EXPECT_EQ(Counter(), "4\r\n");
    EXPECT_EQ(SheetExists(), sheet);
    if (sheet) {
      EXPECT_NE(Readable(Sheet()).find(Title(3, 1)), std::string::npos);
    }
  }
}

// fax.dat follows the highest number of a sheet that was made, and nothing else.
TEST_F(FaxOrders, TheCounterGrowsOnlyWhenASheetIsMade) {
  Install({{"A|00001|7| ", {{120, 150, "101"}}}, {"A|00002|3| ", {{60, 80, "1"}}}}, "5");
  ScenarioRun run = Run("F5 F4 \"9\" Enter snap Esc Esc");
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_NE(run.snaps[0][24].find("Nenájdený žiaden FAXový vstup pod číslom      9."), std::string::npos)
      << run.snaps[0][24];
  EXPECT_FALSE(SheetExists());
  EXPECT_EQ(Counter(), "5\r\n");

  // A new FAX finds no order that is not yet ordered: its number 6 is given to none.
  run = Run("F5 F4 Enter snap Esc Esc");
  EXPECT_NE(run.snaps[0][24].find("Nenájdený žiaden FAXový vstup pod číslom      6."), std::string::npos);
  EXPECT_EQ(Counter(), "5\r\n");

  run = Run("F5 F4 \"3\" Enter Esc Esc Esc");
  EXPECT_TRUE(SheetExists());
  EXPECT_EQ(Counter(), "5\r\n");

  run = Run("F5 F4 \"7\" Enter Esc Esc Esc");
  EXPECT_EQ(Counter(), "7\r\n");
  EXPECT_NE(Readable(Sheet()).find(Title(7, 1)), std::string::npos);
  ExpectNoWorkFiles();
}

// Within one order the first blind of a kind takes in the later ones of the
// same size and colour; blinds of two orders are never joined; blinds without
// a size and deleted ones are not ordered.
TEST_F(FaxOrders, IdenticalBlindsOfOneOrderAreJoined) {
  Install({{"A|00001|| ",
            {{60, 150, "101"},
             {60, 150, "102"},
             {60, 150, "101"},
             {0, 0, "101"},
             {60, 150, "101"},
             {60, 150, "101", true}}},
           {"A|00002|| ", {{60, 150, "101"}}}},
          "0");
  ScenarioRun run = Run("F5 F4 Enter Esc Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  Paper paper(60, 80);
  paper.Put(1, 1, Title(1, 1)).Head(1, true);
  paper.Put(1, 6, Row2("A00001", 60, 150, 3, "101")).Put(1, 7, Row2("", 60, 150, 1, "102"));
  paper.Put(1, 8, kRowsEnd2).Put(1, 9, Col2(3.6, 4)).Put(1, 10, kRowsBegin2);
  paper.Put(1, 11, Row2("A00002", 60, 150, 1, "101")).Put(1, 12, kRowsEnd2).Put(1, 13, Col2(0.9, 1));
  paper.Put(1, 14, kTotalsBottom2).Put(1, 60, Grand(0, 0, 4.5, 5));
  EXPECT_EQ(Readable(Sheet()), Readable(paper.Bytes()));
  EXPECT_EQ(Counter(), "1\r\n");
}

TEST_F(FaxOrders, AMissingSheetFolderMakesNoSheetAndLeavesTheCounterButTheNumbersStay) {
  Install(kThreeUnordered, "4");
  std::filesystem::remove(scenario_->dir() / "faxy");
  ScenarioRun run = Run("F5 F4 Enter snap Enter Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_NE(run.snaps[0][24].find("Chyba zápisu na disk. Pracovný disk chránený proti zápisu."), std::string::npos)
      << run.snaps[0][24];
  EXPECT_EQ(Orders(), "A|00001|    5\nA|00002|    5\nA|00003|     \nA|00004|    4\n");
  EXPECT_EQ(Counter(), "4\r\n");
  EXPECT_FALSE(std::filesystem::exists(scenario_->dir() / "faxy"));
  ExpectNoWorkFiles();

  // Once the folder is there, the next new FAX takes the same number again.
  std::filesystem::create_directory(scenario_->dir() / "faxy");
  run = Run("F5 F4 Enter Esc Esc Esc");
  EXPECT_EQ(Readable(Sheet()), SheetOfThreeUnordered());
  EXPECT_EQ(Counter(), "5\r\n");
}

// A work file or the sheet that cannot be written (here: a folder stands in its place).
TEST_F(FaxOrders, AWorkFileThatCannotBeWrittenMakesNoSheetAndLeavesTheCounter) {
  for (const char* blocked : {"f950306.$$$", "f950306.$$1", "f950306.$$2", "faxy/f950306.txt"}) {
    Fresh();
    Install(kThreeUnordered, "4");
    std::filesystem::create_directories(scenario_->dir() / blocked / "inside");
    ScenarioRun run = Run("F5 F4 Enter snap Enter Esc Esc");
    EXPECT_EQ(run.exitCode, 0) << blocked << run.output;
    ASSERT_EQ(run.snaps.size(), 1u) << blocked;
    EXPECT_NE(run.snaps[0][24].find("Chyba zápisu na disk. Pracovný disk chránený proti zápisu."), std::string::npos)
        << blocked << ": " << run.snaps[0][24];
    EXPECT_EQ(Orders(), "A|00001|    5\nA|00002|    5\nA|00003|     \nA|00004|    4\n") << blocked;
    EXPECT_EQ(Counter(), "4\r\n") << blocked;
    EXPECT_FALSE(std::filesystem::is_regular_file(scenario_->dir() / "faxy" / "f950306.txt")) << blocked;
    std::filesystem::remove_all(scenario_->dir() / blocked);
    ExpectNoWorkFiles();
  }
}

// A full disk: the numbers fit into the orders table as it is, but the work
// files do not.
TEST_F(FaxOrders, AFullDiskMakesNoSheetAndLeavesTheCounterButTheNumbersStay) {
  SmallDisk disk(1024 * 1024, scenario_->dir());
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  InstallSettingsTable(scenario_->dir());
  Install(kThreeUnordered, "4");
  Run("Esc");  // the first start builds the orders table's record order
  disk.Fill();
  ScenarioRun run = Run("F5 F4 Enter snap Enter Esc Esc");
  disk.Free();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_NE(run.snaps[0][24].find("Chyba zápisu na disk. Na disku nie je voľné miesto."), std::string::npos)
      << run.snaps[0][24];
  EXPECT_EQ(Orders(), "A|00001|    5\nA|00002|    5\nA|00003|     \nA|00004|    4\n");
  EXPECT_EQ(Counter(), "4\r\n");
  EXPECT_FALSE(SheetExists());
  ExpectNoWorkFiles();
}

// A write-protected disk: the first number that cannot be written stops the run.
TEST_F(FaxOrders, AWriteProtectedDiskNumbersNothing) {
  SmallDisk disk(1024 * 1024, scenario_->dir());
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  InstallSettingsTable(scenario_->dir());
  Install(kThreeUnordered, "4");
  Run("Esc");
  ASSERT_TRUE(disk.SetReadOnly(true));
  ScenarioRun run = Run("F5 F4 Enter snap Enter snap Esc Esc");
  ASSERT_TRUE(disk.SetReadOnly(false));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_NE(run.snaps[0][24].find("Chyba zápisu na disk. Pracovný disk chránený proti zápisu."), std::string::npos)
      << run.snaps[0][24];
  EXPECT_NE(run.snaps[1][1].find(" ESC-Späť F2-Kumul_zostavy F3-Zostavy F4-FAX "), std::string::npos)
      << "one message, then back in the menu";
  EXPECT_EQ(Orders(), "A|00001|     \nA|00002|    0\nA|00003|     \nA|00004|    4\n");
  EXPECT_EQ(Counter(), "4\r\n");
  EXPECT_FALSE(SheetExists());
}

// The demo: its orders not yet ordered and not marked for deletion become
// FAX 3, and FAX 1 prints again.
TEST_F(FaxOrders, OnTheDemo) {
  std::string build = "'" LAMELIO_SOURCE_DIR "/tools/make-demo.sh' '" + scenario_->dir().string() + "' >/dev/null";
  ASSERT_EQ(std::system(build.c_str()), 0);
  std::string before = Orders();
  ASSERT_EQ(Counter(), "2\r\n");
  ScenarioRun run = Run("F5 F4 Enter snap Esc Esc Esc \"a\"");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_NE(run.snaps[0][1].find(Title(3, 1)), std::string::npos) << run.snaps[0][1];
  EXPECT_EQ(Counter(), "3\r\n");
  std::string after = Orders();
  ASSERT_EQ(after.size(), before.size());
  std::vector<orders_test::Record> records = orders_test::ReadTable(scenario_->dir(), "zakazky");
  std::size_t line = 0, marked = 0;
  for (std::size_t at = 0; at < before.size(); at = before.find('\n', at) + 1, ++line) {
    const std::string was = before.substr(at, before.find('\n', at) - at);
    const std::string now = after.substr(at, was.size());
    ASSERT_LT(line, records.size());
    const bool mark = records[line]["ZMAZ"].starts_with("A");
    marked += mark;
    EXPECT_EQ(now, was.ends_with("|     ") && !mark ? was.substr(0, was.size() - 5) + "    3" : was) << line + 1;
  }
  EXPECT_GT(marked, 0u) << "the demo marks some order for deletion";
  std::string sheet = Readable(Sheet());
  EXPECT_NE(sheet.find("│Z95009│150.00│200.00│  2│    1│"), std::string::npos);

  run = Run("F5 F4 \"1\" Enter Esc Esc Esc \"a\"");
  EXPECT_EQ(Orders(), after);
  EXPECT_EQ(Counter(), "3\r\n");
  EXPECT_NE(Readable(Sheet()).find(Title(1, 1)), std::string::npos);
  ExpectNoWorkFiles();
}

// What cannot be laid out or numbered is refused before any order is numbered.
TEST_F(FaxOrders, RefusalsComeBeforeAnyOrderIsNumbered) {
  struct Case {
    const char* name;
    const char* counter;
    const char* entry;
    int sir, dlz, type;
    const char* message;
  };
  for (Case c :
       {Case{"narrow", "4", "", 32, 60, 2, "Šírka strany FAXu (FAX_SIR) musí byť aspoň 33 znakov."},
        Case{"narrow for type 1", "4", "", 25, 60, 1, "Šírka strany FAXu (FAX_SIR) musí byť aspoň 26 znakov."},
        Case{"short", "4", "", 80, 10, 2, "Dĺžka strany FAXu (FAX_DLZ) musí byť aspoň 11 riadkov."},
        Case{"counter full", "32767", "Enter", 80, 60, 2, "Posledné číslo FAXu je 32767, ďalšie už nemožno priradiť."},
        Case{"above the highest", "4", "\"40000\"", 80, 60, 2, "Číslo FAXu môže byť najviac 32767."}}) {
    Fresh();
    Install(kThreeUnordered, c.counter);
    SetOption("FAX_SIR", c.sir);
    SetOption("FAX_DLZ", c.dlz);
    SetOption("FAX_TYP", c.type);
    ScenarioRun run = Run(std::string("F5 F4 ") + c.entry + " snap Enter Esc Esc");
    EXPECT_EQ(run.exitCode, 0) << c.name << run.output;
    ASSERT_EQ(run.snaps.size(), 1u) << c.name;
    EXPECT_NE(run.snaps[0][24].find(c.message), std::string::npos) << c.name << ": " << run.snaps[0][24];
    EXPECT_EQ(Orders(), "A|00001|     \nA|00002|    0\nA|00003|     \nA|00004|    4\n") << c.name;
    EXPECT_EQ(Counter(), std::string(c.counter) + "\r\n") << c.name;
    EXPECT_FALSE(SheetExists()) << c.name;
  }
}

// F8 in the register marks an order for deletion and takes a mark off,
// each after its question; paging passes the marked orders and a new FAX
// leaves them unnumbered and off the sheet.
TEST_F(FaxOrders, F8MarksOrdersThatPagingPassesAndTheSheetLeavesOut) {
  Install({{"A|00001|| ", {{120, 150, "101"}}},
           {"A|00002|| ", {{60, 80, "1"}}},
           {"A|00003||A", {{100, 100, "7"}}},
           {"A|00004|| ", {{200, 200, "7"}}}},
          "4");
  scenario_->WriteFile("zakazky.frm", " Seria $(:S) Symbol $(:SYMC) Fax $(:FAX) Zmaz $(:ZMAZ)\r\n");
  // On 2 (PgUp passes 3): marked. PgDn passes 2 and 3 to the last, PgUp
  // from there shows 1. On 4: marked, then "x" leaves the mark, "a" takes it off.
  ScenarioRun run = Run(
      "F2 PgUp F8 snap \"A\" snap PgDn PgUp snap PgDn F8 \"a\" F8 snap \"x\" F8 \"a\" snap Esc F5 F4 Enter Esc Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 5u);
  // The order shown (its symbol) and its mark, on the form's row.
  auto shows = [&](std::size_t snap, const std::string& symbol, char mark) {
    const std::string& row = run.snaps[snap][1];
    return row.find("Symbol " + symbol) != std::string::npos &&
           row.find(std::string("Zmaz ") + mark) != std::string::npos;
  };
  EXPECT_TRUE(shows(0, "00002", ' ')) << run.snaps[0][1];
  EXPECT_EQ(run.snaps[0][24].rfind(" Označiť zákazku na zmazanie ? A/..", 0), 0u) << run.snaps[0][24];
  EXPECT_TRUE(shows(1, "00002", 'A')) << "marked and shown at once: " << run.snaps[1][1];
  EXPECT_EQ(run.snaps[1][24].find_first_not_of(' '), std::string::npos) << run.snaps[1][24];
  EXPECT_TRUE(shows(2, "00001", ' ')) << run.snaps[2][1];
  EXPECT_TRUE(shows(3, "00004", 'A')) << run.snaps[3][1];
  EXPECT_EQ(run.snaps[3][24].rfind(" Zrušiť označenie zmazania ? A/..", 0), 0u) << run.snaps[3][24];
  EXPECT_TRUE(shows(4, "00004", ' ')) << run.snaps[4][1];

  std::vector<orders_test::Record> saved = orders_test::ReadTable(scenario_->dir(), "zakazky");
  ASSERT_EQ(saved.size(), 4u) << "no record is removed";
  const char* marks[] = {" ", "A", "A", " "};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(saved[i]["ZMAZ"], marks[i]) << i + 1;
  EXPECT_EQ(Orders(), "A|00001|    5\nA|00002|     \nA|00003|     \nA|00004|    5\n");
  std::string sheet = Readable(Sheet());
  EXPECT_NE(sheet.find("A00001"), std::string::npos);
  EXPECT_NE(sheet.find("A00004"), std::string::npos);
  EXPECT_EQ(sheet.find("A00002"), std::string::npos) << "marked with F8";
  EXPECT_EQ(sheet.find("A00003"), std::string::npos);
}

// An order marked for deletion is not numbered, so that the first new FAX
// after its mark is taken off orders it; one numbered before it was marked
// keeps its number but is not sent again. Order 2 is the last, which F2
// shows and paging reaches marked or not.
TEST_F(FaxOrders, AMarkedOrderWaitsForTheFaxAfterItsMarkIsTakenOff) {
  const std::string mark = "F2 PgDn F8 \"A\" Esc ", unmark = "F2 PgDn F8 \"a\" Esc ";
  const std::string newFax = "F5 F4 Enter Esc Esc ", newFaxOfNone = "F5 F4 Enter Esc ";
  const std::string reprint5 = "F5 F4 \"5\" Enter Esc Esc ";
  const struct {
    const char* name;
    std::string keys;
    const char* orders;  // S|SYMC|FAX after the keys
    const char* counter;
    std::vector<std::string> onSheet, offSheet;
  } cases[] = {
      {"mark, FAX, unmark, FAX", mark + newFax + unmark + newFax, "A|00001|    5\nA|00002|    6\n", "6",
       {"FAXový výstup č.6", "A00002"}, {"A00001"}},
      {"mark, FAX, unmark, reprint", mark + newFax + unmark + reprint5, "A|00001|    5\nA|00002|     \n", "5",
       {"A00001"}, {"A00002"}},
      {"mark, FAX, reprint", mark + newFax + reprint5, "A|00001|    5\nA|00002|     \n", "5", {"A00001"},
       {"A00002"}},
      {"FAX, mark, reprint", newFax + mark + reprint5, "A|00001|    5\nA|00002|    5\n", "5", {"A00001"},
       {"A00002"}},
      {"FAX, mark, FAX", newFax + mark + newFaxOfNone, "A|00001|    5\nA|00002|    5\n", "5",
       {"FAXový výstup č.5", "A00001", "A00002"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Install({{"A|00001|| ", {{120, 150, "101"}}}, {"A|00002|| ", {{60, 80, "1"}}}}, "4");
    scenario_->WriteFile("zakazky.frm", " Seria $(:S) Symbol $(:SYMC) Fax $(:FAX) Zmaz $(:ZMAZ)\r\n");
    ScenarioRun run = Run(c.keys + "Esc");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Orders(), c.orders);
    EXPECT_EQ(Counter(), std::string(c.counter) + "\r\n");
    const std::string sheet = Readable(Sheet());
    for (const std::string& text : c.onSheet) EXPECT_NE(sheet.find(text), std::string::npos) << text << "\n" << sheet;
    for (const std::string& text : c.offSheet) EXPECT_EQ(sheet.find(text), std::string::npos) << text << "\n" << sheet;
    ExpectNoWorkFiles();
  }
}

}  // namespace
