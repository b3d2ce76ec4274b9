// The settings screen through the headless driver, on an option table made
// and read back by an independent dBASE library (python3-dbf, dbfread).
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <map>
#include <string>

#include "support/scenario.h"

namespace {

class SettingsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values away from the defaults, and a key without a default.
    Python("with t[0] as r: r.pnmest = 1; r.fax_sir = 99; r.zalu_for = 'objedn'\n");
  }

  // Runs code with the table t open for writing; what it prints comes back.
  std::string Python(const std::string& code) const {
    std::ofstream(scenario.dir().parent_path() / "script.py")
        << "import dbf, dbfread\nt = dbf.Table('option.dbf'); t.open(dbf.READ_WRITE)\n"
        << code << "t.close()\n";
    std::string command = "cd '" + scenario.dir().string() + "' && /usr/bin/python3 ../script.py";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << code;
    return out;
  }
  // The saved record as dbfread reads it, field by field, bytes as stored
  // (one call for all the fields a test checks).
  std::map<std::string, std::string> Stored() const {
    std::map<std::string, std::string> record;
    std::string out = Python(
        "r = list(dbfread.DBF('option.dbf', raw=True))[0]\n"
        "for k, v in r.items(): print(k + '=' + v.decode('cp852'))\n");
    for (std::size_t at = 0, end; at < out.size(); at = end + 1) {
      end = std::min(out.find('\n', at), out.size());
      const std::string line = out.substr(at, end - at);
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) record[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return record;
  }
  static bool Shows(const ScreenText& screen, const std::string& text) {
    for (const std::string& row : screen)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

  Scenario scenario;
};

TEST_F(SettingsScreenTest, DefaultsThenOneColourAreSavedOnEsc) {
  ScenarioRun run = scenario.Run("F6 F4 C-l \"5\" Enter Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  auto stored = Stored();
  EXPECT_EQ(stored["PTLAC"], " 5");   // Ctrl+L: the field whose label has the L
  EXPECT_EQ(stored["PNMEST"], " 7");  // its default
  EXPECT_EQ(stored["DOBA_DOD"], " 21");
  EXPECT_EQ(stored["FAX_SIR"], " 99");  // no default: kept
  EXPECT_EQ(stored["ZALU_FOR"], "objedn  ");
}

// An accented capital replaces a value as "A".."z" do, a comma is a
// decimal separator, and the blank opens a value with nothing typed.
TEST_F(SettingsScreenTest, AccentedLettersTheCommaAndTheBlank) {
  ScenarioRun run = scenario.Run("F6 C-s \"Čísla\" Enter C-x \"9,5\" Enter C-d Space Enter Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  auto stored = Stored();
  EXPECT_EQ(stored["ZOST_FOR"], "Čísla   ");
  EXPECT_EQ(stored["FAX_SIR"], "  9");
  EXPECT_EQ(stored["DOBA_DOD"], " 21");
}

// Esc in the middle of typing keeps the value from before the edit, and a
// text that is no number leaves the value as it was and says so.
TEST_F(SettingsScreenTest, EscAndAnUnreadableNumberKeepTheValue) {
  auto before = Stored();
  ScenarioRun run = scenario.Run("F6 C-x \"77\" Esc C-s \"Nove\" Esc C-l \"abc\" Enter snap Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_EQ(run.snaps[0][24].rfind(" Nesprávne číslo ", 0), 0u) << run.snaps[0][24];
  auto stored = Stored();
  EXPECT_EQ(stored["FAX_SIR"], " 99");
  for (const char* field : {"ZOST_FOR", "PTLAC"}) EXPECT_EQ(stored[field], before[field]) << field;
}

TEST_F(SettingsScreenTest, FormShowsTheValuesAndABlankTypesIntoTheValue) {
  ScenarioRun run = scenario.Run("F6 snap Down Space \"3\" Enter Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_TRUE(Shows(run.snaps[0], " Nastavenie "));
  EXPECT_TRUE(Shows(run.snaps[0], "Zákazky - tabuľka......... objedn"));
  EXPECT_TRUE(Shows(run.snaps[0], "pozadie riadkov......  1"));
  // Down moved to the second item; the blank opened its " 0" and the 3 went
  // in before the 0, which the field's width pushed out.
  auto stored = Stored();
  EXPECT_EQ(stored["PTLAC"], " 3");
  EXPECT_EQ(stored["POMEST"], " 1");  // the demo's, as it was
}

TEST_F(SettingsScreenTest, KoniecNSwitchesTheExitQuestionOffAtOnce) {
  Python("with t[0] as r: r.koniec = 'A'\n");
  // Down stops on the last field; with the question still on the last Esc would wait for an answer.
  ScenarioRun run = scenario.Run("F6 Down*40 \"n\" Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Stored()["KONIEC"], "n");
}

TEST_F(SettingsScreenTest, EmptyTableGetsItsFirstRecord) {
  Python("t.delete_record(t[0]) if hasattr(t, 'delete_record') else dbf.delete(t[0])\nt.pack()\n");
  ScenarioRun run = scenario.Run("F6 Esc Esc \"A\"");  // a blank KONIEC asks before the end
  EXPECT_EQ(run.exitCode, 0) << run.output;
  auto stored = Stored();
  EXPECT_EQ(stored["POMEST"], " 1");
  EXPECT_EQ(stored["FOMEST"], "  ");
}

TEST_F(SettingsScreenTest, MissingKeyAndOutOfRangeValueAreNamedOnce) {
  Python("with t[0] as r: r.doba_dod = 0\nt.delete_fields('fax_sir')\n");
  ScenarioRun run = scenario.Run("snap Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_NE(run.snaps[0][24].find("DOBA_DOD, FAX_SIR"), std::string::npos) << run.snaps[0][24];
}

TEST_F(SettingsScreenTest, MissingSettingsTableEndsTheProgram) {
  std::filesystem::remove(scenario.dir() / "option.dbf");
  ScenarioRun run = scenario.Run("Esc");
  EXPECT_NE(run.output.find("Subor bud nejestvuje"), std::string::npos) << run.output;
}

TEST_F(SettingsScreenTest, MissingFormLeavesWithoutSaving) {
  std::filesystem::remove(scenario.dir() / "option.frm");
  ScenarioRun run = scenario.Run("F6 \"x\" Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Stored()["PNMEST"], " 1");
}

}  // namespace
