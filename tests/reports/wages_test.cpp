// The wage statements through the headless driver: orders tables made by an
// independent dBASE library (python3-dbf), code lists written here, the
// statements compared byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/real6.h"
#include "lists/code_list_picker.h"
#include "support/scenario.h"
#include "support/scratch_folder.h"
#include "support/small_disk.h"
#include "text/cp852.h"

namespace fs = std::filesystem;
using cp852::FromUtf8;
using cp852::ShortFromUtf8;

namespace {

// The date is fixed because it is in both the statement's name and its heading: 1995-03-14 gives
// m950314.txt and "Utorok  14/3/1995". Changing it means changing kStatement and Header too.
const std::vector<std::string> kOnTuesday = {"--date", "1995-03-14"};
const char* const kStatement = "mzdy/m950314.txt";

// The parts of a statement, as a printer gets them (code page 852, CR LF).
std::string Line(const std::string& utf8) { return FromUtf8(utf8) + "\r\n"; }
// Two lines: the heading and an empty one, which count towards the page length. The titles passed
// in end with a space, so two spaces stand before "Zo".
std::string Header(const std::string& title, int page) {
  return Line(title + " Zo dňa Utorok  14/3/1995           strana:" + std::to_string(page)) + Line("");
}
// Width is counted in bytes. Text already at or past the width comes back whole; without the test
// the unsigned subtraction would wrap round to a huge count.
std::string RightAligned(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}
// Still UTF-8, so each caller converts it exactly once. It fills 33 columns: 11 for the amount, 5
// blanks, 6 for the orders and 11 for the word with its blank.
std::string Amounts(const std::string& amount, const std::string& orders) {
  return RightAligned(amount, 11) + "     " + RightAligned(orders, 6) + " objednávok";
}
// The name is converted before it is padded, because code page 852 keeps a letter such as "á" in
// one byte where UTF-8 takes two. The line is 1 + 33 + 1 + 33 = 68 characters. A stored name must
// not exceed 33 bytes, or the padding length wraps below zero.
std::string Person(const std::string& name, const std::string& amount, const std::string& orders) {
  std::string stored = FromUtf8(name);
  return FromUtf8(" ") + stored + std::string(33 - stored.size(), ' ') + " " + FromUtf8(Amounts(amount, orders)) +
         "\r\n";
}
std::string Total(const std::string& amount, const std::string& orders) {
  // 68 characters like the person lines, the amounts in their columns.
  return Line(std::string(68, '-')) + Line(" Celkom " + std::string(27, ' ') + Amounts(amount, orders));
}
// The form feed closes each page, not only the last, so a statement of two pages holds it twice.
const std::string kEnd = "\f\r\n";
const std::string kDealers = "Dealerské mzdy RIDO ", kMeasurers = "Meračské mzdy RIDO ",
                  kInstallers = "Montážnické mzdy RIDO ";

// Each row is searched by itself, so a text that runs over the end of a row is not found.
bool Shows(const ScreenText& screen, const std::string& text) {
  for (const std::string& row : screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// A test fills the scenario's folder first (SetUp writes the code lists, Orders the table), then
// Run plays the keys through the driver, and Read, Exists and Outputs look at what was left on
// disk. The test framework builds a new fixture for each test, but several Run calls within one
// test share the folder and see each other's files.
class WagesTest : public ::testing::Test {
 protected:
  // May be called again in the middle of a test to restore the lists: an existing folder is no
  // error to create_directory, and CodeList replaces the whole file. The list lengths matter to
  // the tests; with three dealers, code 7 lies past the end.
  void SetUp() override {
    fs::create_directory(scenario.dir() / "mzdy");
    CodeList("dealer", {"Novák", "Kováč", "Horváth"});
    CodeList("merac", {"Malý"});
    CodeList("montaz", {"Prvý", "Druhý", "Tretí", "Štvrtý"});
  }

  // The orders table zakazky.dbf with the given rows (Python dicts of field
  // values) and the page length in the settings.
  void Orders(const std::string& rows, int pageLength = 60, const std::string& then = "") const {
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before python3 starts. The text in "then" runs after the rows are appended and while
    // the table is still open, which lets a test mark records in it.
    std::ofstream(scenario.dir().parent_path() / "orders.py")
        << "import dbf\n"
           "t = dbf.Table('zakazky.dbf', 'DEALER N(5,0); NAKL_D N(10,2); MERAC N(3,0); NAKL_M N(10,2); "
           "M1 N(3,0); M2 N(3,0); M3 N(3,0); NAKL_M1 N(10,2); NAKL_M2 N(10,2); NAKL_M3 N(10,2)', dbf_type='db3')\n"
           "t.open(dbf.READ_WRITE)\n"
           "for row in ["
        << rows << "]: t.append(row)\n"
        << then
        << "\nt.close()\n"
           "o = dbf.Table('option.dbf'); o.open(dbf.READ_WRITE); dbf.write(o[0], fax_dlz="
        << pageLength << "); o.close()\n";
    // The script names its tables without a path, so the cd decides where zakazky.dbf is made and
    // which option.dbf is changed.
    std::string command = "cd '" + scenario.dir().string() + "' && /usr/bin/python3 ../orders.py";
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // The codes follow from the order of the names, starting at 1: the second name gets code 2, and
  // the orders refer to it by that number. An existing list is replaced.
  void CodeList(const std::string& file, const std::vector<std::string>& names) const {
    std::ofstream out(scenario.dir() / file, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < names.size(); ++i) {
      CodeListEntry entry{static_cast<std::int16_t>(i + 1), ShortFromUtf8(names[i]), 0};
      CodeListEntryBytes bytes = EncodeCodeListEntry(entry);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }

  ScenarioRun Run(const std::string& keys) const {
    ScenarioRun run = scenario.Run(keys, kOnTuesday);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. The
    // run comes back even after a bad exit code.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run;
  }
  std::string Read(const std::string& name) const { return ReadFile(scenario.dir() / name); }
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(scenario.dir() / name)); }

  // What the work folder and mzdy\ hold besides the inputs.
  std::vector<std::string> Outputs() const {
    std::vector<std::string> names;
    for (const auto& dir : {scenario.dir(), scenario.dir() / "mzdy"})
      for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = fs::relative(e.path(), scenario.dir()).string();
        // Temporary names are recognised by their '$'. The folder mzdy itself is listed without a
        // slash and so is not taken.
        if (name.find('$') != std::string::npos || name.rfind("mzdy/", 0) == 0) names.push_back(name);
      }
    // Folder iteration has no set order; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  Scenario scenario;
};

// Dealer 2 has three orders worth 150 + 200 + 0 = 350. The order without an amount still raises
// the count, hence "3.00".
const std::string kDealerOrders =
    "{'dealer': 2, 'nakl_d': 150}, {'dealer': 2, 'nakl_d': 200}, {'dealer': 2}, "
    "{'dealer': 0, 'nakl_d': 99}, {'dealer': 7, 'nakl_d': 1000}";
// An order counts once for each installer place it fills. Installer 1 fills two places of the
// first order: 100 + 50 = 150 and 2 orders. Installer 4 has 30 and 1, installer 2 has 0 and 1, so
// the total is 180 and 4 orders.
const std::string kInstallerOrders =
    "{'m1': 1, 'm2': 1, 'm3': 4, 'nakl_m1': 100, 'nakl_m2': 50, 'nakl_m3': 30}, {'m1': 2}";

TEST_F(WagesTest, DealersEveryPersonWithTheTotal) {
  // Dealer 0 and dealer 7 (past the list) are not counted.
  Orders(kDealerOrders);
  ScenarioRun run = Run("F4 F2 \"a\" idle snap Esc Esc Esc");
  EXPECT_EQ(Read(kStatement), Header(kDealers, 1) + Person("Novák", "0.00", "0.00") +
                                  Person("Kováč", "350.00", "3.00") + Person("Horváth", "0.00", "0.00") +
                                  Total("350.00", "3.00") + kEnd);
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_TRUE(Shows(run.snaps[0], "Prezerač súboru mzdy\\m950314.txt")) << run.screenFile;
  EXPECT_TRUE(Shows(run.snaps[0], " Kováč                                  350.00       3.00 objednávok"));
  EXPECT_EQ(Outputs(), std::vector<std::string>{"mzdy/m950314.txt"});
}

// dbf.delete only marks a record, which stays in the file. The two marked orders carry the whole
// 350, so leaving them out would drop Kováč from this statement.
TEST_F(WagesTest, OrdersMarkedForDeletionCountToo) {
  Orders(kDealerOrders, 60, "dbf.delete(t[0]); dbf.delete(t[1])");
  Run("F4 F2 \"n\" idle Esc Esc Esc");
  EXPECT_EQ(Read(kStatement), Header(kDealers, 1) + Person("Kováč", "350.00", "3.00") + Total("350.00", "3.00") + kEnd);
}

TEST_F(WagesTest, OnlyThoseWithAnAmountWhenTheAnswerIsNotA) {
  // Installer 2 has one order with amount 0: not listed, but in the total orders.
  Orders(kInstallerOrders);
  ScenarioRun run = Run("F4 F4 \"n\" idle snap Esc Esc Esc");
  EXPECT_EQ(Read(kStatement), Header(kInstallers, 1) + Person("Prvý", "150.00", "2.00") +
                                  Person("Štvrtý", "30.00", "1.00") + Total("180.00", "4.00") + kEnd);
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_TRUE(Shows(run.snaps[0], "Montážnické mzdy RIDO"));
}

// Esc in the picker takes the entry under the cursor, and Down counts from the first entry: two
// presses reach the third.
TEST_F(WagesTest, OnePersonFromTheListWithoutTotal) {
  Orders(kInstallerOrders);
  // The third entry (nothing earned) and the fourth, each chosen in the picker.
  Run("F4 F7 Down Down Esc idle Esc F7 Down Down Down Esc idle snap Esc Esc Esc");
  EXPECT_EQ(Read(kStatement), Header(kInstallers, 1) + Person("Štvrtý", "30.00", "1.00") + kEnd);
  // Both statements of the run above go to the same file of the day, the second replacing the
  // first. The third person's statement therefore needs a run that ends with it.
  Run("F4 F7 Down Down Esc idle Esc Esc Esc");
  EXPECT_EQ(Read(kStatement), Header(kInstallers, 1) + Person("Tretí", "0.00", "0.00") + kEnd);
}

TEST_F(WagesTest, ThirtyPersonsOnTwoPagesOfTwentyLines) {
  std::vector<std::string> names;
  for (int i = 1; i <= 30; ++i) names.push_back("Osoba " + std::to_string(i));
  CodeList("merac", names);
  Orders("{'merac': 30, 'nakl_m': 12.5}", 20);
  Run("F4 F3 \"A\" idle Esc Esc Esc");
  // The first page ends when its line count first exceeds 20: 2 header lines and 19 persons.
  std::string expected = Header(kMeasurers, 1);
  for (int i = 1; i <= 30; ++i) {
    // The break comes before person 20. The second page takes persons 20 to 30, 2 + 11 = 13 lines,
    // and the two total lines make 15, so there is no third page.
    if (i == 20) expected += kEnd + Header(kMeasurers, 2);
    expected += i == 30 ? Person(names[i - 1], "12.50", "1.00") : Person(names[i - 1], "0.00", "0.00");
  }
  EXPECT_EQ(Read(kStatement), expected + Total("12.50", "1.00") + kEnd);
}

// The Esc right after the answer is met during the count, once the first order is in: its 150 is
// counted and the 200 of the second is not. The statement is still finished, with a total that
// agrees with the persons.
TEST_F(WagesTest, EscDuringTheCountWritesWhatWasCounted) {
  Orders(kDealerOrders);
  ScenarioRun run = Run("F4 F2 \"A\" Esc idle snap Esc Esc Esc");
  EXPECT_EQ(Read(kStatement), Header(kDealers, 1) + Person("Novák", "0.00", "0.00") +
                                  Person("Kováč", "150.00", "1.00") + Person("Horváth", "0.00", "0.00") +
                                  Total("150.00", "1.00") + kEnd);
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_TRUE(Shows(run.snaps[0], "Prerušené užívateľom !!!"));
}

TEST_F(WagesTest, AllThreeJoinedInMzdyTxtTwiceLeaveNothingElse) {
  Orders(kDealerOrders + ", {'merac': 1, 'nakl_m': 40}, " + kInstallerOrders);
  const std::string joined = Header(kDealers, 1) + Person("Kováč", "350.00", "3.00") + Total("350.00", "3.00") + kEnd +
                             Header(kMeasurers, 1) + Person("Malý", "40.00", "1.00") + Total("40.00", "1.00") + kEnd +
                             Header(kInstallers, 1) + Person("Prvý", "150.00", "2.00") +
                             Person("Štvrtý", "30.00", "1.00") + Total("180.00", "4.00") + kEnd;
  // The second round starts with the mzdy.txt of the first in place, and shows that it is replaced
  // and not added to.
  for (int round = 0; round < 2; ++round) {
    // Each of the three roles asks its own question, so the script answers three times.
    ScenarioRun run = Run("F4 F8 \"n\" idle \"n\" idle \"n\" idle snap Esc Esc Esc");
    EXPECT_EQ(Read("mzdy/mzdy.txt"), joined);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"mzdy/mzdy.txt"});
    ASSERT_EQ(run.snaps.size(), 1u);
    EXPECT_TRUE(Shows(run.snaps[0], "Prezerač súboru mzdy\\mzdy.txt")) << run.screenFile;
  }
}

// A role whose code list is missing is left out of mzdy\mzdy.txt; the other
// two are joined in their order and shown, and nothing else is left.
TEST_F(WagesTest, MissingCodeListIsLeftOutOfTheCombinedStatement) {
  Orders(kDealerOrders + ", {'merac': 1, 'nakl_m': 40}, " + kInstallerOrders);
  const std::string dealers = Header(kDealers, 1) + Person("Kováč", "350.00", "3.00") + Total("350.00", "3.00") + kEnd;
  const std::string measurers = Header(kMeasurers, 1) + Person("Malý", "40.00", "1.00") + Total("40.00", "1.00") + kEnd;
  const std::string installers = Header(kInstallers, 1) + Person("Prvý", "150.00", "2.00") +
                                 Person("Štvrtý", "30.00", "1.00") + Total("180.00", "4.00") + kEnd;
  struct Case {
    const char* missing;
    std::string joined;
  } cases[] = {
      {"montaz", dealers + measurers},
      {"merac", dealers + installers},
      {"dealer", measurers + installers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    // Puts back the list that the previous case removed, so that exactly one is missing each time.
    SetUp();
    // Without this, the joined file of the previous case could be mistaken for the result of this
    // one.
    fs::remove(scenario.dir() / "mzdy/mzdy.txt");
    fs::remove(scenario.dir() / c.missing);
    ScenarioRun run = Run("F4 F8 \"n\" idle \"n\" idle \"n\" idle snap Esc Esc Esc");
    EXPECT_EQ(Read("mzdy/mzdy.txt"), c.joined);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"mzdy/mzdy.txt"});
    ASSERT_EQ(run.snaps.size(), 1u);
    EXPECT_TRUE(Shows(run.snaps[0], "Prezerač súboru mzdy\\mzdy.txt")) << run.screenFile;
  }
}

TEST_F(WagesTest, CodesPastTheLastReadEntryAreNotCounted) {
  // Codes are 16-bit: of a list of 32,768 entries the last one is never read.
  std::vector<std::string> names(32768, "Dealer");
  // Index 32766 is code 32767, the largest a signed 16-bit number holds. The entry after it would
  // need 32768, which does not fit.
  names[32766] = "Posledný";
  CodeList("dealer", names);
  // The amounts differ so that a wrong total tells which order slipped in: 5 + 7 = 12 for code
  // 32768, 5 + 9 = 14 for code -1.
  Orders("{'dealer': 32767, 'nakl_d': 5}, {'dealer': 32768, 'nakl_d': 7}, {'dealer': -1, 'nakl_d': 9}");
  Run("F4 F2 \"n\" idle Esc Esc Esc");
  EXPECT_EQ(Read(kStatement), Header(kDealers, 1) + Person("Posledný", "5.00", "1.00") + Total("5.00", "1.00") + kEnd);
}

// The work file as it stands before it is deleted, kept by an interpreter
// that copies it aside first.
TEST_F(WagesTest, WorkFileHoldsOneRecordPerCode) {
  Orders(kDealerOrders);
  fs::path keeper = scenario.dir().parent_path() / "keeper.sh";
  // The script stands in for the command interpreter: on the command that deletes the work file it
  // copies the file to kept.bin, then hands all arguments on unchanged. The dollars are quoted in
  // the pattern and escaped in the copy, because the shell would otherwise replace $$ with its
  // process number.
  std::ofstream(keeper) << "#!/bin/sh\ncase \"$2\" in 'del DEALER.$$$') cp DEALER.\\$\\$\\$ kept.bin ;; esac\n"
                           "exec '" LAMELIO_TOOLS_DIR "/lamelio-cmd' \"$@\"\n";
  fs::permissions(keeper, fs::perms::owner_all);
  // The driver inherits this variable from the test process. It is removed again after the run, so
  // that later tests do not go through the keeper.
  setenv("COMSPEC", keeper.c_str(), 1);
  Run("F4 F2 \"A\" idle Esc Esc Esc");
  unsetenv("COMSPEC");
  std::string bytes = ReadFile(scenario.dir() / "kept.bin");
  // A record is 43 bytes: the code in 2, a length byte with 32 bytes for the name, the amount in 6
  // from offset 35, and the number of orders in 2 from offset 41.
  ASSERT_EQ(bytes.size(), 4u * 43);  // record 0 unused, then the three dealers
  EXPECT_EQ(bytes.substr(0, 43), std::string(43, '\0'));
  // Records are placed by code, so dealer 2 starts at byte 86.
  std::string second = bytes.substr(2 * 43, 43);
  // The length is given because the string holds a zero byte, at which a plain literal would end.
  // The low byte comes first.
  EXPECT_EQ(second.substr(0, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(second.substr(2, 1 + 5), "\x05" + FromUtf8("Kováč"));
  std::array<std::uint8_t, 6> amount = EncodeReal6(350);
  EXPECT_EQ(second.substr(35, 6), std::string(amount.begin(), amount.end()));
  EXPECT_EQ(second.substr(41, 2), std::string("\x03\x00", 2));
  EXPECT_FALSE(Exists("DEALER.$$$"));
}

// One way to make the statement fail. prepare is a plain function pointer, so its lambdas cannot
// capture, and what they share with the test lives at namespace scope.
struct Failure {
  const char* name;
  void (*prepare)(const fs::path& dir, bool combined);
  const char* message;
};

// Passing it selects the create_directory that reports errors here instead of throwing. Its value
// is not looked at.
std::error_code ignored;
// Owned here and not in prepare, because the disk has to last through the run and the checks after
// it.
std::unique_ptr<SmallDisk> fullDisk;

// Two of the cases put a folder where the program wants a file of that name. A folder cannot be
// opened for writing as a file, whatever rights the user has.
const Failure kFailures[] = {
    {"NoMzdyFolder", [](const fs::path& dir, bool) { fs::remove_all(dir / "mzdy"); },
     "Chyba zápisu na disk. Pracovný disk chránený proti zápisu."},
    // mzdy\ on a disk of its own, full: the day's statement there before
    // stays, and a statement of the working folder cannot be joined. The
    // statement says there is no room; the interpreter joins the combined
    // one, and its cause is in the log only, so the message is the first
    // sentence, common to every cause.
    {"DiskFull",
     [](const fs::path& dir, bool) {
       // The old disk is released first; the assignment alone would build the new one while the
       // old still held the folder.
       fullDisk.reset();
       fullDisk = std::make_unique<SmallDisk>(64 * 1024, dir / "mzdy");
       if (!fullDisk->ok()) return;
       // The statement the test wrote earlier went to the folder before this disk took its place,
       // so it is written again here, and before Fill, while there is still room.
       WriteFile(dir / kStatement, "older");
       fullDisk->Fill();
     },
     "Chyba zápisu na disk."},
    {"JoinedFileNotWritable", [](const fs::path& dir, bool) { fs::create_directory(dir / "mzdy/mzdy.tx2", ignored); },
     "Chyba zápisu na disk. Pracovný disk chránený proti zápisu."},
    {"WorkFileNotCreatable", [](const fs::path& dir, bool) { fs::create_directory(dir / "DEALER.$$$", ignored); },
     "Chyba zápisu na disk. Pracovný disk chránený proti zápisu."},
    {"NoCodeList", [](const fs::path& dir, bool) { fs::remove(dir / "dealer"); },
     "Súbor DEALER pravdepodobne nejestvuje."},
};

// The test framework finds this by its name and argument, and prints the case's name instead of
// the raw bytes of the struct.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class WageFailureTest : public WagesTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(WageFailureTest, MessageAndNoStatementShown) {
  Orders(kDealerOrders);
  const std::string name = GetParam().name, message = std::string(" ") + GetParam().message;
  // Both rounds use the same folder, so the statement is written and prepare called anew in each.
  for (bool combined : {false, true}) {
    // Only the combined statement joins files, so a blocked mzdy.tx2 is no failure for a single
    // role.
    if (combined == false && name == "JoinedFileNotWritable") continue;
    if (combined && name == "NoCodeList") continue;  // the others go on: MissingCodeListIsLeftOut
    // A statement of the same day written before stays as it was.
    WriteFile(scenario.dir() / kStatement, "older");
    GetParam().prepare(scenario.dir(), combined);
    if (fullDisk && !fullDisk->ok()) GTEST_SKIP() << fullDisk->why();
    ScenarioRun run =
        Run(combined ? "F4 F8 \"A\" idle \"A\" idle \"A\" idle snap Esc Esc" : "F4 F2 \"A\" idle snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 1u) << combined;
    EXPECT_TRUE(Shows(run.snaps[0], message)) << combined << "\n" << run.screenFile;
    EXPECT_FALSE(Shows(run.snaps[0], "Prezerač súboru")) << combined;
    EXPECT_TRUE(Shows(run.snaps[0], "--- Mzdy sk+")) << combined;  // back in the menu
    // Where prepare removed the whole folder, nothing can be left of the older statement, and both
    // sides are empty.
    EXPECT_EQ(Exists(kStatement) ? Read(kStatement) : "", Exists("mzdy") ? "older" : "") << combined;
    EXPECT_FALSE(Exists("mzdy/m950314.$$1") || Exists("mzdy.$$1")) << combined;
    EXPECT_FALSE(Exists("mzdy/mzdy.txt")) << combined;
    EXPECT_FALSE(Exists("mzdy/mzdy.tx1")) << combined;
    EXPECT_FALSE(Exists("mzdy.$$$")) << combined;
    // In that one case the name belongs to the folder made by prepare, which stays. In the others
    // the work file must be gone.
    EXPECT_EQ(Exists("DEALER.$$$"), name == "WorkFileNotCreatable") << combined;
    // Released only now, since the checks above read from the disk.
    fullDisk.reset();
  }
}

// The names become part of the test names, where only letters and digits are fit for use, and must
// differ from each other.
INSTANTIATE_TEST_SUITE_P(Wages, WageFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// Runs on the demo's data, whose figures are not known here, so titles and files are checked and
// not amounts. Five screens are taken: F2 to F5 and F8; F6 and F7 are only played through.
TEST(WagesOnTheDemo, EveryKeyOfTheWagesMenu) {
  Scenario scenario;
  ASSERT_TRUE(MakeDemo(scenario.dir()));
  if (!fs::exists(scenario.dir() / "zakazky.dbf")) GTEST_SKIP() << "the demo has no orders table yet";
  ScenarioRun run = scenario.Run(
      "F4 F2 \"A\" idle snap Esc F3 \"A\" idle snap Esc F4 \"n\" idle snap Esc "  // every person of a role
      "F5 Esc idle snap Esc F6 Esc idle Esc F7 Esc idle Esc "                     // the first of each list
      "F8 \"A\" idle \"A\" idle \"A\" idle snap Esc Esc Esc \"a\"",               // and the exit question
      kOnTuesday);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 5u) << run.screenFile;
  const char* const titles[] = {"Dealerské mzdy RIDO", "Meračské mzdy RIDO", "Montážnické mzdy RIDO",
                                "Dealerské mzdy RIDO", "Dealerské mzdy RIDO"};
  for (std::size_t i = 0; i < 5; ++i) {
    // The text stops at the backslash because the file differs: the day's statement for one role,
    // mzdy.txt for the combined one.
    EXPECT_TRUE(Shows(run.snaps[i], "Prezerač súboru mzdy\\")) << i << "\n" << run.screenFile;
    EXPECT_TRUE(Shows(run.snaps[i], titles[i])) << i;
    // The leading blank keeps amounts such as 10.00 from matching.
    EXPECT_FALSE(Shows(run.snaps[i], " 0.00       0.00 objednávok")) << i;  // the demo's people all have orders
  }
  // The combined statement opens with the dealers; finding the measurers on the same screen shows
  // that the next part was joined to it.
  EXPECT_TRUE(Shows(run.snaps[4], "Meračské mzdy RIDO"));
  for (const char* name : {"mzdy/m950314.txt", "mzdy/mzdy.txt"}) EXPECT_TRUE(fs::exists(scenario.dir() / name));
  EXPECT_FALSE(fs::exists(scenario.dir() / "mzdy.$$$"));
  EXPECT_FALSE(fs::exists(scenario.dir() / "mzdy/mzdy.tx1"));
}

}  // namespace
