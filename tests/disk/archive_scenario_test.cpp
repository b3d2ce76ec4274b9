// Archive (F7 F2) and restore (F7 F3) through the headless driver, with a
// folder mapped as drive A:.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "disk/disk_fixture.h"
#include "files/device_map.h"
#include "process/process.h"
#include "support/scenario.h"

namespace {

using namespace disk_test;

class ArchiveScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    floppy = scenario.dir().parent_path() / "floppy";
    fs::create_directory(floppy);
    scenario.WriteFile(kDeviceMapFile, "A: = " + floppy.string() + "\n");
    BlindsFile blinds(6);
    blinds.Chain(1, {3, 1});
    blinds.Chain(2, {5});
    blinds.Write(scenario.dir() / "zaluzie.dat");
    MakeOrders(scenario.dir(), {3, 5});
  }
  std::string Work(const std::string& name) const { return ReadFile(scenario.dir() / name); }
  bool InWork(const std::string& name) const { return fs::exists(scenario.dir() / name); }
  // Info-ZIP's view of an archive: the names, sorted, or the failure.
  static std::vector<std::string> Listed(const fs::path& archive) {
    fs::path out = archive.parent_path() / "listing";
    ProcessResult r = RunProcess({"/usr/bin/unzip", "-Z1", archive.string()}, {}, out);
    std::string text = ReadFile(out);
    fs::remove(out);
    if (r.exitCode != 0) return {"unzip failed: " + text};
    std::vector<std::string> names;
    for (std::size_t pos = 0; pos < text.size();) {
      std::size_t end = text.find('\n', pos);
      names.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Unzipped(const fs::path& archive, const std::string& entry) {
    fs::path out = archive.parent_path() / "entry";
    RunProcess({"/usr/bin/unzip", "-p", archive.string(), entry}, {}, out);
    std::string bytes = ReadFile(out);
    fs::remove(out);
    return bytes;
  }
  static bool Ran(const ScenarioRun& run, const std::string& command) {
    return std::any_of(run.log.begin(), run.log.end(),
                       [&](const std::string& l) { return l.find("/C " + command) != std::string::npos; });
  }

  Scenario scenario;
  fs::path floppy;
};

TEST_F(ArchiveScenario, ArchiveThenRestoreBringsBackWhatWasArchived) {
  const std::string blinds = Work("zaluzie.dat"), orders = Work("zakazky.dbf");
  // A lower-case letter chooses the drive; other keys, also function keys, ask again.
  // (F9 gives the scan code 67, a "C", which must not choose drive C.)
  ScenarioRun run = scenario.Run("F7 F2 \"e\" \"5\" F9 F7 \"a\" snap \"a\" idle Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 1u);
  EXPECT_NE(run.snaps[0][24].find("Archiv na disk A  [A/..]"), std::string::npos) << run.snaps[0][24];
  for (const char* command :
       {"pkzip archiv zaluzie.dat zakazky.dbf>nul", "zip2exe archiv >nul", "md A:\\archiv", "del archiv.exe"})
    EXPECT_TRUE(Ran(run, command)) << command;
  const fs::path archive = floppy / "archiv" / "archiv.exe";
  EXPECT_EQ(Listed(archive), (std::vector<std::string>{"zakazky.dbf", "zaluzie.dat"}));
  EXPECT_EQ(Unzipped(archive, "zaluzie.dat"), blinds);
  EXPECT_EQ(Unzipped(archive, "zakazky.dbf"), orders);
  EXPECT_FALSE(InWork("archiv.exe"));
  EXPECT_TRUE(InWork("archiv.zip"));  // kept for the next archive

  // The working copies change; the restore brings back the archived ones.
  BlindsFile other(3);
  other.Chain(7, {2});
  other.Write(scenario.dir() / "zaluzie.dat");
  MakeOrders(scenario.dir(), {2, 0, 0});
  run = scenario.Run("F7 F3 \"x\" \"A\" snap \"a\" idle Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.snaps[0][24].find("Archiv na disk A  [A/..]. Obnovit ???"), std::string::npos) << run.snaps[0][24];
  EXPECT_TRUE(Ran(run, "archiv.exe -o zaluzie.dat zakazky.dbf >nul"));
  EXPECT_EQ(Work("zaluzie.dat"), blinds);
  EXPECT_EQ(Work("zakazky.dbf"), orders);
  EXPECT_EQ(CheckChains(scenario.dir(), {2, 1}), "");
  EXPECT_FALSE(InWork("archiv.exe"));
  EXPECT_EQ(Work("lamelio-cmd.log"), "");  // every command went through
}

// An archiv.zip that cannot be read (left by a packing cut off, or
// damaged) is made anew with the day's two files.
TEST_F(ArchiveScenario, ADamagedArchivZipIsMadeAnew) {
  scenario.WriteFile("archiv.zip", "PK\x03\x04 cut off");
  ScenarioRun run = scenario.Run("F7 F2 \"a\" \"a\" idle Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Listed(floppy / "archiv" / "archiv.exe"), (std::vector<std::string>{"zakazky.dbf", "zaluzie.dat"}));
  EXPECT_EQ(Unzipped(floppy / "archiv" / "archiv.exe", "zaluzie.dat"), Work("zaluzie.dat"));
}

TEST_F(ArchiveScenario, EscOrAnotherAnswerDoesNothing) {
  for (const char* keys :
       {"F7 F2 Esc Esc Esc", "F7 F2 \"b\" \"n\" Esc Esc", "F7 F3 Esc Esc Esc", "F7 F3 \"a\" Enter Esc Esc"}) {
    SCOPED_TRACE(keys);
    ScenarioRun run = scenario.Run(keys);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(Ran(run, "pkzip archiv zaluzie.dat zakazky.dbf>nul"));
    EXPECT_FALSE(Ran(run, "archiv.exe -o"));
    EXPECT_FALSE(fs::exists(floppy / "archiv"));
    ASSERT_TRUE(run.end);
    EXPECT_EQ((*run.end)[24].find_first_not_of(' '), std::string::npos);  // the message line cleared
  }
}

TEST_F(ArchiveScenario, FailuresStayOnTheMessageLineAndLoseNothing) {
  const std::string blinds = Work("zaluzie.dat");
  // No drive B: in the map.
  ScenarioRun run = scenario.Run("F7 F2 \"b\" \"a\" idle");
  EXPECT_EQ(run.exitCode, 125) << run.output;
  ASSERT_TRUE(run.end);
  EXPECT_NE((*run.end)[24].find("Nemozny pristup na disk."), std::string::npos) << (*run.end)[24];
  EXPECT_FALSE(InWork("archiv.exe"));

  // No archive on drive A:, and an archiv.exe left in the working directory
  // by an earlier run: it is not unpacked over the working files.
  fs::path stale = scenario.dir() / "stale";
  fs::create_directory(stale);
  WriteFile(stale / "zaluzie.dat", "old blinds");
  ASSERT_EQ(
      RunProcess({"/usr/bin/zip", "-qj", (scenario.dir() / "archiv.exe").string(), (stale / "zaluzie.dat").string()})
          .exitCode,
      0);
  run = scenario.Run("F7 F3 \"a\" \"a\" idle");
  EXPECT_EQ(run.exitCode, 125) << run.output;
  EXPECT_NE((*run.end)[24].find("Archiv nejestvuje na disku."), std::string::npos) << (*run.end)[24];
  EXPECT_EQ(Work("zaluzie.dat"), blinds);
  EXPECT_FALSE(InWork("archiv.exe"));

  // Without the blinds file nothing is packed: an archive of an earlier day
  // would otherwise reach the drive.
  fs::remove(scenario.dir() / "zaluzie.dat");
  run = scenario.Run("F7 F2 \"a\" \"a\" idle");
  EXPECT_NE((*run.end)[24].find("Subor zaluzie.dat nejestvuje, archiv sa nevytvoril."), std::string::npos)
      << (*run.end)[24];
  EXPECT_FALSE(fs::exists(floppy / "archiv"));
}

// An interpreter that cannot be started: " Chyba 2 " at every command (each
// waits for a key and leaves it), and then the write-protection message.
TEST_F(ArchiveScenario, AnInterpreterThatCannotStartEndsAtTheFolder) {
  setenv("COMSPEC", "/nonexistent/lamelio-cmd", 1);
  ScenarioRun run = scenario.Run("F7 F2 \"a\" \"a\" Space");
  unsetenv("COMSPEC");
  EXPECT_EQ(run.exitCode, 125) << run.output;
  ASSERT_TRUE(run.end);
  EXPECT_NE((*run.end)[24].find("Disk chraneny proti zapisu, alebo vadny disk."), std::string::npos)
      << (*run.end)[24];
  EXPECT_FALSE(fs::exists(floppy / "archiv"));
}

}  // namespace

namespace {

// A packer that fails leaves the archiv.zip of the last archive in place:
// no archive is made from it, so no older archive reaches a drive, and the
// user reads that the working disk failed.
TEST_F(ArchiveScenario, AFailingPackerPutsNoOlderArchiveOnTheDrive) {
  ScenarioRun run = scenario.Run("F7 F2 \"a\" \"a\" idle Esc Esc");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_TRUE(fs::exists(floppy / "archiv" / "archiv.exe"));

  // The next day's orders go to another stick, as drive B:.
  const fs::path stick = scenario.dir().parent_path() / "stick";
  fs::create_directory(stick);
  scenario.WriteFile(kDeviceMapFile, "A: = " + floppy.string() + "\nB: = " + stick.string() + "\n");
  MakeOrders(scenario.dir(), {5, 3});
  fs::path failing = scenario.dir().parent_path() / "failing-pkzip.sh";
  WriteFile(failing, "#!/bin/sh\ncase \"$2\" in pkzip*) exit 1 ;; esac\nexec '" LAMELIO_TOOLS_DIR "/lamelio-cmd' \"$@\"\n");
  fs::permissions(failing, fs::perms::owner_all);
  setenv("COMSPEC", failing.c_str(), 1);
  run = scenario.Run("F7 F2 \"b\" \"a\" idle");
  unsetenv("COMSPEC");
  EXPECT_EQ(run.exitCode, 125) << run.output;
  ASSERT_TRUE(run.end);
  EXPECT_NE((*run.end)[24].find("Disk chraneny proti zapisu, alebo vadny disk."), std::string::npos) << (*run.end)[24];
  EXPECT_FALSE(fs::exists(stick / "archiv" / "archiv.exe"));
  EXPECT_FALSE(InWork("archiv.exe"));
}

}  // namespace

namespace {

// A damaged archive on the drive unpacks nothing: the working files stay as
// they were and the user reads that nothing was restored.
TEST_F(ArchiveScenario, ADamagedArchiveOnTheDriveRestoresNothingAndSaysSo) {
  const std::string blinds = Work("zaluzie.dat"), orders = Work("zakazky.dbf");
  fs::create_directory(floppy / "archiv");
  WriteFile(floppy / "archiv" / "archiv.exe", "PK\x03\x04 not an archive any more");
  ScenarioRun run = scenario.Run("F7 F3 \"a\" \"a\" idle");
  EXPECT_EQ(run.exitCode, 125) << run.output;
  ASSERT_TRUE(run.end);
  EXPECT_NE((*run.end)[24].find("Archiv sa neda rozbalit, subory ostali bez zmeny."), std::string::npos)
      << (*run.end)[24];
  EXPECT_EQ(Work("zaluzie.dat"), blinds);
  EXPECT_EQ(Work("zakazky.dbf"), orders);
  EXPECT_FALSE(InWork("archiv.exe"));
}

}  // namespace

namespace {

// An archive on the drive built entry by entry by Python's zipfile; an
// entry name ending in "|link" is a symbolic link.
void MakeArchive(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& entries) {
  fs::path parts = archive.parent_path() / "parts";
  fs::create_directories(parts);
  std::vector<std::string> argv = {
      "/usr/bin/python3", "-c",
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
      "for name, part in zip(sys.argv[2::2], sys.argv[3::2]):\n"
      "    i = zipfile.ZipInfo(name.removesuffix('|link'))\n"
      "    i.compress_type = zipfile.ZIP_DEFLATED\n"
      "    if name.endswith('|link'): i.create_system, i.external_attr = 3, 0o120777 << 16\n"
      "    z.writestr(i, open(part, 'rb').read())\n",
      archive.string()};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    fs::path part = parts / std::to_string(i);
    WriteFile(part, entries[i].second);
    argv.push_back(entries[i].first);
    argv.push_back(part.string());
  }
  ASSERT_EQ(RunProcess(argv).exitCode, 0);
  fs::remove_all(parts);
}

// Every file under the folder with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    files[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? ReadFile(e.path()) : "(folder)";
  return files;
}

// The names whose files differ between the two, or are in only one.
std::vector<std::string> Differing(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names.push_back(name);
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names.push_back(name);
  return names;
}

// A restore takes the blinds file and the orders table from the archive,
// both sound, and nothing else; anything less changes no file.
TEST_F(ArchiveScenario, AHostileArchiveRestoresOnlyASoundPair) {
  // What the archive brings: a sound pair other than the working one.
  const fs::path theirs = scenario.dir().parent_path() / "theirs";
  fs::create_directory(theirs);
  BlindsFile otherBlinds(3);
  otherBlinds.Chain(7, {2});
  otherBlinds.Write(theirs / "zaluzie.dat");
  MakeOrders(theirs, {2, 0, 0});
  const std::string blinds = ReadFile(theirs / "zaluzie.dat"), table = ReadFile(theirs / "zakazky.dbf");
  std::string claimsMore = table;
  claimsMore[4] = static_cast<char>(claimsMore[4] + 1);  // one record more than the file holds
  // A sound table of one field A C(5) and one record: no orders table.
  std::string foreign(32, '\0');
  foreign[0] = 3, foreign[4] = 1, foreign[8] = 65, foreign[10] = 6;
  std::string field(32, '\0');
  field[0] = 'A', field[11] = 'C', field[16] = 5;
  foreign += field + "\r" + " abcde" + "\x1A";

  enum Outcome { kRestored, kRefused };
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> entries;
    Outcome outcome;
  };
  const Case cases[] = {
      {"the pair", {{"zaluzie.dat", blinds}, {"zakazky.dbf", table}}, kRestored},
      {"the pair in capitals", {{"ZALUZIE.DAT", blinds}, {"Zakazky.Dbf", table}}, kRestored},
      {"other entries beside the pair",
       {{"lamelio.map", "LPT1 = command sh -c evil\n"},
        {"option.dbf", "their settings"},
        {"forms/zakazky.frm", "their form"},
        {"../escaped", "out"},
        {"vymena.$$2", "a journal of theirs"},
        {".zaluzie.dat.$$$", "a temporary of theirs"},
        {"zaluzie.dat\n", "a name with a line end"},
        {"zaluzie.dat", blinds},
        {"zakazky.dbf", table}},
       kRestored},
      {"two names that differ in letter case",
       {{"zaluzie.dat", blinds}, {"ZALUZIE.DAT", blinds}, {"zakazky.dbf", table}},
       kRefused},
      {"the table alone", {{"zakazky.dbf", table}}, kRefused},
      {"the blinds alone", {{"zaluzie.dat", blinds}}, kRefused},
      {"the blinds only under a name with a control byte",
       {{"zaluzie.dat\x01", blinds}, {"zakazky.dbf", table}},
       kRefused},
      {"a garbage table", {{"zaluzie.dat", blinds}, {"zakazky.dbf", std::string(24, 'x')}}, kRefused},
      {"a table of zeros far too large",
       {{"zaluzie.dat", blinds}, {"zakazky.dbf", std::string(8 << 20, '\0')}},
       kRefused},
      {"a table that claims more records", {{"zaluzie.dat", blinds}, {"zakazky.dbf", claimsMore}}, kRefused},
      {"a table cut short", {{"zaluzie.dat", blinds}, {"zakazky.dbf", table.substr(0, table.size() - 3)}}, kRefused},
      {"blinds of part of a record", {{"zaluzie.dat", blinds + "x"}, {"zakazky.dbf", table}}, kRefused},
      {"blinds beyond 65535 records",
       {{"zaluzie.dat", blinds + std::string(65534 * kRecord, '\0')}, {"zakazky.dbf", table}},
       kRestored},
      {"blinds of 0 bytes", {{"zaluzie.dat", ""}, {"zakazky.dbf", table}}, kRefused},
      {"blinds of record 0 alone", {{"zaluzie.dat", blinds.substr(0, kRecord)}, {"zakazky.dbf", table}}, kRefused},
      {"blinds cut before a chain", {{"zaluzie.dat", blinds.substr(0, 2 * kRecord)}, {"zakazky.dbf", table}}, kRefused},
      {"a sound table that is no orders table", {{"zaluzie.dat", blinds}, {"zakazky.dbf", foreign}}, kRefused},
      {"the blinds as a link", {{"zaluzie.dat|link", "/etc/passwd"}, {"zakazky.dbf", table}}, kRefused},
  };
  const fs::path archive = floppy / "archiv" / "archiv.exe";
  fs::create_directories(archive.parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BlindsFile mine(6);
    mine.Chain(1, {3, 1});
    mine.Chain(2, {5});
    mine.Write(scenario.dir() / "zaluzie.dat");
    MakeOrders(scenario.dir(), {3, 5});
    MakeArchive(archive, c.entries);
    scenario.WriteFile("zakazky1.ind", "an undo copy of the filter");
    std::map<std::string, std::string> before = FilesUnder(scenario.dir());

    ScenarioRun run = scenario.Run("F7 F3 \"a\" \"a\" idle");
    ASSERT_TRUE(run.end);
    std::map<std::string, std::string> after = FilesUnder(scenario.dir());
    if (c.outcome == kRestored) {
      const std::string told = " Archiv z disku A: obnoveny, zakaziek: 3.";
      EXPECT_EQ((*run.end)[24], told + std::string(80 - told.size(), ' '));
      // The restored pair, and no record order or undo copy of the old table.
      for (const auto& [name, bytes] : c.entries)
        if (name == "zaluzie.dat" || name == "ZALUZIE.DAT") before["zaluzie.dat"] = bytes;
      before["zakazky.dbf"] = table;
      before.erase("zakazky1.ind");
    } else {
      // The message alone on its line, nothing of the copy's bar beside it;
      // the reason in the program's log.
      const std::string told = " Archiv sa neda rozbalit, subory ostali bez zmeny.";
      EXPECT_EQ((*run.end)[24], told + std::string(80 - told.size(), ' '));
      EXPECT_NE(after["lamelio.log"].find("Obnova archivu z disku A: subory ostali bez zmeny\n"), std::string::npos);
      EXPECT_NE(after["lamelio.log"].find("\nlamelio-cmd: archiv.exe: "), std::string::npos) << after["lamelio.log"];
      fs::remove(scenario.dir() / "lamelio.log");
      after.erase("lamelio.log");
    }
    // Nothing else appeared, changed or went, in the working folder or beside it
    // (the interpreter's log and the settings' record order are the program's own).
    for (const char* own : {"lamelio-cmd.log", "option.ind"}) before.erase(own), after.erase(own);
    EXPECT_EQ(Differing(before, after), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(scenario.dir().parent_path() / "escaped"));
  }
}

}  // namespace

namespace {

// A full installation, 65,535 orders with a blinds file of 267,069 records
// (7.2 MB): archived to drive A: and restored over changed working files,
// byte for byte.
TEST_F(ArchiveScenario, AFullInstallationComesBackByteForByte) {
  MakeFullInstallation(scenario.dir(), 65535, 267069);
  const std::string blinds = Work("zaluzie.dat"), orders = Work("zakazky.dbf");
  ASSERT_EQ(blinds.size(), 267069u * kRecord);
  const std::vector<int> starts = ChainStartsByDbfread(scenario.dir() / "zakazky.dbf");  // a table others read
  ASSERT_EQ(starts.size(), 65535u);
  EXPECT_EQ(starts.back(), 4 * 65535);
  ScenarioRun run = scenario.Run("F7 F2 \"a\" \"a\" idle");
  ASSERT_TRUE(run.end);
  const std::string archived = " Archiv na disku A: hotovy, zakaziek: 65535.";
  EXPECT_EQ((*run.end)[24], archived + std::string(80 - archived.size(), ' '));
  EXPECT_TRUE(Unzipped(floppy / "archiv" / "archiv.exe", "zaluzie.dat") == blinds);

  MakeOrders(scenario.dir(), {2, 0, 0});
  scenario.WriteFile("zaluzie.dat", blinds.substr(0, 10 * kRecord));
  run = scenario.Run("F7 F3 \"a\" \"a\" idle");
  ASSERT_TRUE(run.end);
  const std::string restored = " Archiv z disku A: obnoveny, zakaziek: 65535.";
  EXPECT_EQ((*run.end)[24], restored + std::string(80 - restored.size(), ' '));
  EXPECT_TRUE(Work("zaluzie.dat") == blinds);
  EXPECT_TRUE(Work("zakazky.dbf") == orders);
  EXPECT_EQ(Work("lamelio-cmd.log"), "");
}

}  // namespace
