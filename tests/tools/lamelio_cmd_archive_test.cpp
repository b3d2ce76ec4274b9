// The interpreter's archive commands, read back by Info-ZIP unzip and
// Python's zipfile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk/disk_fixture.h"
#include "files/device_map.h"
#include "formats/little_endian.h"
#include "process/process.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string kInterpreter = std::string(LAMELIO_TOOLS_DIR) + "/lamelio-cmd";

class ArchiveCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDeviceMapState(); }

  struct Outcome {
    int exitCode = 0;
    std::string output;
  };
  Outcome Run(const std::vector<std::string>& argv) {
    fs::path log = scratch.outside() / "out.log";
    fs::remove(log);
    ProcessResult r = RunProcess(argv, {}, log);
    EXPECT_EQ(r.startError, 0) << argv[0];
    return {r.exitCode, ReadFile(log)};
  }
  Outcome Cmd(const std::string& line) { return Run({kInterpreter, "/C", line}); }
  // A failure: a non-zero exit and exactly one line of explanation.
  void ExpectFails(const std::string& line) {
    Outcome o = Cmd(line);
    EXPECT_NE(o.exitCode, 0) << line;
    EXPECT_FALSE(o.output.empty()) << line;
    EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << line << ": " << o.output;
  }
  // Info-ZIP's listing: the entry names, sorted.
  std::vector<std::string> Listed(const std::string& archive) {
    Outcome o = Run({"/usr/bin/unzip", "-Z1", archive});
    EXPECT_EQ(o.exitCode, 0) << o.output;
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < o.output.size()) {
      std::size_t end = o.output.find('\n', pos);
      names.push_back(o.output.substr(pos, end - pos));
      pos = end + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Entry(const std::string& archive, const std::string& name) {
    return Run({"/usr/bin/unzip", "-p", archive, name}).output;
  }
  // An archive written by Python's zipfile; each entry is "name" or
  // "name|link" (a symbolic link) with its contents.
  void MakeZip(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
    const fs::path parts = scratch.outside() / "parts";
    fs::create_directories(parts);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const auto& [name, data] = entries[k];
      bool link = name.size() > 5 && name.substr(name.size() - 5) == "|link";
      std::string n = link ? name.substr(0, name.size() - 5) : name;
      const fs::path part = parts / std::to_string(k);
      WriteFile(part, data);
      script += "i = zipfile.ZipInfo(" + Quote(n) + ")\n";
      if (link) script += "i.create_system = 3\ni.external_attr = 0o120777 << 16\n";
      script += "z.writestr(i, open(" + Quote(part.string()) + ", 'rb').read())\n";
    }
    script += "z.close()\n";
    Outcome o = Run({"/usr/bin/python3", "-c", script, archive});
    fs::remove_all(parts);
    ASSERT_EQ(o.exitCode, 0) << o.output;
  }
  static std::string Quote(const std::string& s) {
    std::string q = "'";
    static const char kHex[] = "0123456789abcdef";
    for (char c : s) {
      auto byte = static_cast<unsigned char>(c);
      if (c == '\'' || c == '\\') q += std::string("\\") + c;
      else if (byte < 0x20 || byte >= 0x7F) q += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
      else q += c;
    }
    return q + "'";
  }
  // Every file under the folder with its contents.
  static std::vector<std::string> Tree(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      files.push_back(fs::relative(e.path(), folder).string() + "=" + (e.is_regular_file() ? ReadFile(e.path()) : "/"));
    std::sort(files.begin(), files.end());
    return files;
  }

  ScratchFolder scratch;
};

TEST_F(ArchiveCommandTest, PkzipPacksAndUpdatesKeepingOtherEntries) {
  WriteFile("zaluzie.dat", std::string(5000, 'z'));
  WriteFile("ZAKAZKY.DBF", "orders v1");
  EXPECT_EQ(Cmd("pkzip archiv zaluzie.dat zakazky.dbf>nul").exitCode, 0);
  EXPECT_EQ(Listed("archiv.zip"), (std::vector<std::string>{"ZAKAZKY.DBF", "zaluzie.dat"}));
  EXPECT_EQ(Entry("archiv.zip", "zaluzie.dat"), std::string(5000, 'z'));

  // Another entry, added by Info-ZIP zip, stays when the two are replaced.
  WriteFile("notes.txt", "keep me");
  ASSERT_EQ(Run({"/usr/bin/zip", "-q", "archiv.zip", "notes.txt"}).exitCode, 0);
  fs::remove("notes.txt");
  WriteFile("ZAKAZKY.DBF", "orders v2");
  EXPECT_EQ(Cmd("pkzip archiv zaluzie.dat zakazky.dbf >nul").exitCode, 0);
  EXPECT_EQ(Listed("archiv.zip"), (std::vector<std::string>{"ZAKAZKY.DBF", "notes.txt", "zaluzie.dat"}));
  EXPECT_EQ(Entry("archiv.zip", "ZAKAZKY.DBF"), "orders v2");
  EXPECT_EQ(Entry("archiv.zip", "notes.txt"), "keep me");
  EXPECT_EQ(Run({"/usr/bin/unzip", "-tq", "archiv.zip"}).exitCode, 0);

  // A missing file changes nothing.
  std::string before = ReadFile("archiv.zip");
  ExpectFails("pkzip archiv zaluzie.dat missing.dbf");
  EXPECT_EQ(ReadFile("archiv.zip"), before);
  ExpectFails("pkzip archiv");
  ExpectFails("pkzip archiv *.dbf");
  // An archive that cannot be read is made anew with the files packed now.
  for (const std::string& damaged :
       {std::string("this is no zip archive at all"), before.substr(0, before.size() - 9)}) {
    WriteFile("broken.zip", damaged);
    EXPECT_EQ(Cmd("pkzip broken zaluzie.dat").exitCode, 0);
    EXPECT_EQ(Listed("broken.zip"), std::vector<std::string>{"zaluzie.dat"});
  }
}

// A table of several deflate blocks and an empty file come out of Info-ZIP
// and Python's zipfile as they went in.
TEST_F(ArchiveCommandTest, PkzipPacksLargeAndEmptyFilesThatUnzipReads) {
  std::string table;
  for (int i = 0; table.size() < 3 * 1024 * 1024 + 777; ++i)
    table += " " + std::to_string(95000 + i) + "K Jozef Sykora          Moyzesova " + std::to_string(i % 200) + "\r\n";
  WriteFile("zakazky.dbf", table);
  WriteFile("kumul.dbf", "");
  ASSERT_EQ(Cmd("pkzip archiv zakazky.dbf kumul.dbf").exitCode, 0);
  EXPECT_EQ(Run({"/usr/bin/unzip", "-tq", "archiv.zip"}).exitCode, 0);
  EXPECT_EQ(Entry("archiv.zip", "zakazky.dbf"), table);
  EXPECT_EQ(Entry("archiv.zip", "kumul.dbf"), "");
  Outcome python = Run({"/usr/bin/python3", "-c",
                        "import zipfile; z = zipfile.ZipFile('archiv.zip'); "
                        "print(z.testzip(), [i.compress_type for i in z.infolist()], len(z.read('zakazky.dbf')))"});
  EXPECT_EQ(python.output, "None [8, 8] " + std::to_string(table.size()) + "\n");
  EXPECT_LT(fs::file_size("archiv.zip"), table.size() / 4);
}

// Each entry keeps its file's permissions, as Info-ZIP lists them and
// restores them, and a file that may not be written is marked read-only.
TEST_F(ArchiveCommandTest, PkzipKeepsEachFilesPermissions) {
  WriteFile("zakazky.dbf", std::string(3000, 'z'));
  WriteFile("kumul.dbf", "kumul");
  fs::permissions("zakazky.dbf", fs::perms(0640));
  fs::permissions("kumul.dbf", fs::perms(0444));
  ASSERT_EQ(Cmd("pkzip archiv zakazky.dbf kumul.dbf").exitCode, 0);
  Outcome python = Run({"/usr/bin/python3", "-c",
                        "import zipfile; z = zipfile.ZipFile('archiv.zip'); "
                        "print([(i.create_system, oct(i.external_attr >> 16), i.external_attr & 0xFF) "
                        "for i in z.infolist()])"});
  EXPECT_EQ(python.output, "[(3, '0o100640', 0), (3, '0o100444', 1)]\n");
  Outcome listing = Run({"/usr/bin/unzip", "-Z", "-s", "archiv.zip"});
  EXPECT_NE(listing.output.find("-rw-r-----"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("-r--r--r--"), std::string::npos) << listing.output;
}

// A packer killed while it wrote the new archive leaves libzip's
// temporary (as large as the archive) beside it; the next packing of the
// same archive removes it, and nothing else.
TEST_F(ArchiveCommandTest, PkzipRemovesTheTemporaryAKilledPackingLeft) {
  WriteFile("zaluzie.dat", "blinds");
  WriteFile("archiv.zip.Ab3xQz", std::string(1000, 'z'));
  WriteFile("archiv.zip.notes", "kept");
  WriteFile("other.zip.Ab3xQz", "kept");
  EXPECT_EQ(Cmd("pkzip archiv zaluzie.dat").exitCode, 0);
  EXPECT_FALSE(fs::exists("archiv.zip.Ab3xQz"));
  EXPECT_TRUE(fs::exists("archiv.zip.notes"));
  EXPECT_TRUE(fs::exists("other.zip.Ab3xQz"));
  EXPECT_EQ(Listed("archiv.zip"), std::vector<std::string>{"zaluzie.dat"});
}

TEST_F(ArchiveCommandTest, Zip2exeMakesAPlainZipUnderTheExeName) {
  WriteFile("zaluzie.dat", "blinds");
  ASSERT_EQ(Cmd("pkzip archiv zaluzie.dat").exitCode, 0);
  EXPECT_EQ(Cmd("zip2exe archiv >nul").exitCode, 0);
  EXPECT_EQ(ReadFile("archiv.exe"), ReadFile("archiv.zip"));
  EXPECT_EQ(Listed("archiv.exe"), std::vector<std::string>{"zaluzie.dat"});
  Outcome py = Run({"/usr/bin/python3", "-c",
                    "import zipfile; print(zipfile.ZipFile('archiv.exe').read('zaluzie.dat').decode(), end='')"});
  EXPECT_EQ(py.output, "blinds");

  // Without a sound archiv.zip nothing is made and an old archiv.exe stays:
  // also when only an entry's data disagree with its checksum.
  WriteFile("other.zip", "PK\x03\x04 damaged");
  ExpectFails("zip2exe other");
  EXPECT_FALSE(fs::exists("other.exe"));
  WriteFile("zaluzie.dat", std::string(3000, 'b'));
  ASSERT_EQ(Run({"/usr/bin/zip", "-q", "-0", "stored.zip", "zaluzie.dat"}).exitCode, 0);
  std::string stored = ReadFile("stored.zip");
  stored[stored.find("bbbb") + 1000] = 'c';
  WriteFile("stored.zip", stored);
  WriteFile("stored.exe", "yesterday's");
  ExpectFails("zip2exe stored");
  EXPECT_EQ(ReadFile("stored.exe"), "yesterday's");
  ExpectFails("zip2exe nothing");
  ExpectFails("zip2exe");
}

// An orders table of the given names, each order with the chain start of
// its index in `starts` (none: 0), and blinds of n records.
std::string SmallTable(const std::vector<std::string>& names, std::vector<int> starts = {}) {
  starts.resize(names.size(), 0);
  return disk_test::OrdersTable(starts, names);
}
std::string Blinds(std::size_t count, char fill) { return std::string(27 * count, fill); }

TEST_F(ArchiveCommandTest, ExeRestoresTheNamedFilesOverTheWorkingOnes) {
  const std::string monday = SmallTable({"mon"}), tuesday = SmallTable({"tue", "tue2"});
  WriteFile("zaluzie.dat", Blinds(2, 'm'));
  WriteFile("ZAKAZKY.DBF", monday);
  ASSERT_EQ(Cmd("pkzip archiv zaluzie.dat zakazky.dbf").exitCode, 0);
  ASSERT_EQ(Cmd("zip2exe archiv").exitCode, 0);
  WriteFile("zaluzie.dat", Blinds(3, 't'));
  fs::remove("ZAKAZKY.DBF");
  WriteFile("zakazky.dbf", tuesday);  // the same file in another letter case

  Outcome restored = Cmd("archiv.exe -o zaluzie.dat zakazky.dbf >nul");
  EXPECT_EQ(restored.exitCode, 0) << restored.output;
  EXPECT_EQ(ReadFile("zaluzie.dat"), Blinds(2, 'm'));
  EXPECT_EQ(ReadFile("zakazky.dbf"), monday);
  EXPECT_FALSE(fs::exists("ZAKAZKY.DBF") && !fs::equivalent("ZAKAZKY.DBF", "zakazky.dbf"));
  // Nothing else is left: no temporaries, no journal.
  EXPECT_EQ(Tree("."),
            (std::vector<std::string>{"archiv.exe=" + ReadFile("archiv.exe"), "archiv.zip=" + ReadFile("archiv.zip"),
                                      "zakazky.dbf=" + monday, "zaluzie.dat=" + Blinds(2, 'm')}));
  for (const char* line : {"archiv.exe", "archiv.exe -o", "archiv.exe zaluzie.dat", "missing.exe -o zaluzie.dat"})
    ExpectFails(line);
}

// Whatever else an archive holds stays in it: only the files named are
// restored, and only the blinds file and tables, from plain entries.
TEST_F(ArchiveCommandTest, OnlyTheNamedFilesLeaveTheArchive) {
  fs::create_directories(scratch.outside() / "elsewhere");
  fs::create_directory_symlink(scratch.outside() / "elsewhere", "away");
  fs::create_directory("sub");
  const std::string table = SmallTable({"theirs"});
  const char* const hostile[] = {"/tmp/lamelio-absolute-entry",
                                 "\\zaluzie.dat",
                                 "C:zaluzie.dat",
                                 "../escaped",
                                 "sub\\..\\..\\escaped",
                                 "sub/inner.txt",
                                 "away/planted",
                                 "lamelio.map",
                                 "vymena.$$2",
                                 "pointer|link"};
  for (const char* name : hostile) {
    SCOPED_TRACE(name);
    WriteFile("zaluzie.dat", "mine");
    WriteFile("zakazky.dbf", "mine too");
    MakeZip("mixed.exe", {{name, "payload"}, {"zaluzie.dat", Blinds(1, 'b')}, {"zakazky.dbf", table}});
    std::vector<std::string> before = Tree(".");
    EXPECT_EQ(Cmd("mixed.exe -o zaluzie.dat zakazky.dbf").exitCode, 0);
    EXPECT_EQ(ReadFile("zaluzie.dat"), Blinds(1, 'b'));
    EXPECT_EQ(ReadFile("zakazky.dbf"), table);
    EXPECT_EQ(Tree(".").size(), before.size());
    EXPECT_EQ(Tree(scratch.outside() / "elsewhere"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(scratch.outside() / "escaped"));
    EXPECT_FALSE(fs::exists("/tmp/lamelio-absolute-entry"));
  }

  // Names that are no blinds file or table, or lead out of the folder, and
  // entries that are no plain file, refuse the restore; nothing changes.
  MakeZip("mixed.exe", {{"zaluzie.dat|link", "/etc/passwd"},
                        {"zakazky.dbf", table},
                        {"lamelio.map", "LPT1 = command evil"},
                        {"escaped.dbf", table}});
  WriteFile("zaluzie.dat", "mine");
  std::vector<std::string> before = Tree(".");
  for (const char* line :
       {"mixed.exe -o zaluzie.dat zakazky.dbf", "mixed.exe -o lamelio.map", "mixed.exe -o ..\\escaped.dbf",
        "mixed.exe -o sub\\..\\..\\escaped.dbf", "mixed.exe -o zakazky.dbf zakazky.dbf", "mixed.exe -o sub"}) {
    SCOPED_TRACE(line);
    ExpectFails(line);
    EXPECT_EQ(Tree("."), before);
    EXPECT_FALSE(fs::exists(scratch.outside() / "escaped.dbf"));
  }
}

TEST_F(ArchiveCommandTest, ADamagedArchiveChangesNothing) {
  WriteFile("zaluzie.dat", Blinds(100, 'a'));
  std::vector<std::string> records(200, "bbbbb");
  WriteFile("zakazky.dbf", SmallTable(records));
  ASSERT_EQ(Cmd("pkzip archiv zaluzie.dat zakazky.dbf").exitCode, 0);
  ASSERT_EQ(Cmd("zip2exe archiv").exitCode, 0);
  std::string good = ReadFile("archiv.exe");
  WriteFile("zaluzie.dat", "now");
  WriteFile("zakazky.dbf", "now too");
  std::vector<std::string> before = Tree(".");

  // A byte of the last entry's data flipped (its checksum fails only after
  // the first entry was read whole), and the archive cut short.
  std::size_t second = good.find("PK\x03\x04", 4);
  ASSERT_NE(second, std::string::npos);
  auto word = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(good[at]) | static_cast<unsigned char>(good[at + 1])
                                                                               << 8);
  };
  std::size_t data = second + 30 + word(second + 26) + word(second + 28);  // past the name and extra fields
  std::string flipped = good;
  flipped[data + 3] = static_cast<char>(flipped[data + 3] ^ 0x55);  // inside "zakazky.dbf"'s compressed data
  for (const std::string& damaged : {flipped, good.substr(0, good.size() - 30), good.substr(0, 100)}) {
    WriteFile("archiv.exe", damaged);
    before = Tree(".");
    ExpectFails("archiv.exe -o zaluzie.dat zakazky.dbf >nul");
    EXPECT_EQ(Tree("."), before);
  }
}

}  // namespace

namespace {

using disk_test::BlindsFile;

// The bytes of a blinds file.
std::string BlindBytes(const BlindsFile& blinds) {
  std::string bytes;
  for (const auto& r : blinds.records) bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
  return bytes;
}

// Six records: order 1's chain at 3 and 1, order 2's at 5.
BlindsFile SixBlinds() {
  BlindsFile blinds(6);
  blinds.Chain(1, {3, 1});
  blinds.Chain(2, {5});
  return blinds;
}

struct PairCase {
  const char* name;
  std::vector<int> starts;  // each order's chain start
  std::string blinds;
  bool restored;
};

std::vector<PairCase> PairCases() {
  const std::string six = BlindBytes(SixBlinds());
  BlindsFile shared = SixBlinds();
  BlindsFile looping = SixBlinds();
  looping.Chain(2, {5, 4, 2});
  EncodeInt32(4, looping.records[2].data() + 4);  // 5 -> 4 -> 2 -> 4
  BlindsFile outward = SixBlinds();
  EncodeInt32(99, outward.records[5].data() + 4);
  BlindsFile large(70'000);  // past the 65,536 records a 16-bit number reaches
  large.Chain(1, {69'999, 3});
  large.Chain(2, {65'536});
  return {
      {"chains inside the blinds", {3, 5, 0}, six, true},
      {"a chain that runs into another", {3, 1}, BlindBytes(shared), true},
      {"chain starts past 65535", {69'999, 65'536}, BlindBytes(large), true},
      {"blinds of 0 bytes", {3, 5}, "", false},
      {"blinds of record 0 alone", {3, 5}, six.substr(0, 27), false},
      {"blinds cut before a chain start", {3, 5}, six.substr(0, 27 * 4), false},
      {"a link out of the blinds", {3, 5}, BlindBytes(outward), false},
      {"a chain that loops", {3, 5}, BlindBytes(looping), false},
  };
}

class RestoredPair : public ArchiveCommandTest, public ::testing::WithParamInterface<PairCase> {};

// The blinds file is restored only when every order's chain lies in it.
TEST_P(RestoredPair, OnlyBlindsThatHoldEveryChainAreRestored) {
  const PairCase& c = GetParam();
  const std::string table = SmallTable(std::vector<std::string>(c.starts.size(), "order"), c.starts);
  WriteFile("zaluzie.dat", "mine");
  WriteFile("zakazky.dbf", "mine too");
  MakeZip("archiv.exe", {{"zaluzie.dat", c.blinds}, {"zakazky.dbf", table}});
  const std::vector<std::string> before = Tree(".");
  if (c.restored) {
    Outcome o = Cmd("archiv.exe -o zaluzie.dat zakazky.dbf");
    EXPECT_EQ(o.exitCode, 0) << o.output;
    EXPECT_TRUE(ReadFile("zaluzie.dat") == c.blinds);
    EXPECT_TRUE(ReadFile("zakazky.dbf") == table);
  } else {
    ExpectFails("archiv.exe -o zaluzie.dat zakazky.dbf");
    EXPECT_TRUE(Tree(".") == before);
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, RestoredPair, ::testing::ValuesIn(PairCases()), [](const auto& test) {
  std::string name = test.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// A table without the fields of an orders table, the blinds without their
// table or with two: nothing is restored, and the reason is given.
TEST_F(ArchiveCommandTest, TheBlindsComeOnlyWithTheirOrdersTable) {
  const std::string blinds = BlindBytes(SixBlinds()), orders = SmallTable({"a", "b"}, {3, 5});
  std::string foreign = orders;
  const std::size_t name = foreign.find("ZALUZIA");
  foreign.replace(name, 7, "ZALUZIB");
  MakeZip("archiv.exe", {{"zaluzie.dat", blinds}, {"zakazky.dbf", orders}, {"cudzia.dbf", foreign}, {"kumul.dbf", orders}});
  WriteFile("zaluzie.dat", "mine");
  const std::vector<std::string> before = Tree(".");
  for (const char* line : {"archiv.exe -o zaluzie.dat cudzia.dbf", "archiv.exe -o zaluzie.dat",
                           "archiv.exe -o zaluzie.dat zakazky.dbf kumul.dbf"}) {
    SCOPED_TRACE(line);
    ExpectFails(line);
    EXPECT_EQ(Tree("."), before);
  }
  EXPECT_NE(Cmd("archiv.exe -o zaluzie.dat cudzia.dbf").output.find("no field ZALUZIA of type N"), std::string::npos);
  // Tables alone are restored as before.
  EXPECT_EQ(Cmd("archiv.exe -o kumul.dbf").exitCode, 0);
  EXPECT_EQ(ReadFile("kumul.dbf"), orders);
}

}  // namespace

namespace {

struct ToolCase {
  const char* name;
  const char* command;  // run in a folder that holds the two files, making ../made.zip
  bool upperCase;       // the files named ZALUZIE.DAT and ZAKAZKY.DBF
};

const ToolCase kTools[] = {
    {"InfoZipDeflated", "zip -q ../made.zip *", false},
    {"InfoZipStored", "zip -q -0 ../made.zip *", false},
    {"InfoZipBzip2", "zip -q -Z bzip2 ../made.zip *", false},
    {"InfoZipUpperCaseNames", "zip -q ../made.zip *", true},
    {"SevenZip", "7z a -tzip -bso0 -bsp0 ../made.zip *", false},
    {"PythonZipfile",
     "/usr/bin/python3 -c \"import zipfile, os; z = zipfile.ZipFile('../made.zip', 'w', zipfile.ZIP_DEFLATED); "
     "[z.write(n) for n in sorted(os.listdir('.'))]\"",
     false},
    {"PythonZipfileZip64",
     "/usr/bin/python3 -c \"import zipfile, os\nz = zipfile.ZipFile('../made.zip', 'w', zipfile.ZIP_DEFLATED)\n"
     "for n in sorted(os.listdir('.')):\n  with z.open(n, 'w', force_zip64=True) as f: f.write(open(n, 'rb').read())\"",
     false},
    {"Bsdtar", "bsdtar --format zip -cf ../made.zip *", false},
};

class OtherZipTools : public ArchiveCommandTest, public ::testing::WithParamInterface<ToolCase> {};

// What the common zip tools make of the two files restores them, byte for byte.
TEST_P(OtherZipTools, RestoreWhatTheyPack) {
  const ToolCase& c = GetParam();
  // 3002 orders, the blinds of several blocks of deflate.
  BlindsFile blinds(6 + 3000);
  blinds.Chain(1, {3, 1});
  blinds.Chain(2, {5});
  std::vector<int> starts = {3, 5};
  for (int i = 0; i < 3000; ++i) {
    blinds.Chain(3 + i, {6 + i});
    starts.push_back(6 + i);
  }
  const std::string blindBytes = BlindBytes(blinds);
  const std::string table = SmallTable(std::vector<std::string>(starts.size(), "o"), starts);
  fs::create_directory("made");
  WriteFile(c.upperCase ? "made/ZALUZIE.DAT" : "made/zaluzie.dat", blindBytes);
  WriteFile(c.upperCase ? "made/ZAKAZKY.DBF" : "made/zakazky.dbf", table);
  Outcome made = Run({"/bin/sh", "-c", std::string("cd made && ") + c.command});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  fs::rename("made.zip", "archiv.exe");
  fs::remove_all("made");
  ASSERT_EQ(Run({"/usr/bin/unzip", "-tq", "archiv.exe"}).exitCode, 0);

  WriteFile("zaluzie.dat", "mine");
  WriteFile("zakazky.dbf", "mine too");
  Outcome restored = Cmd("archiv.exe -o zaluzie.dat zakazky.dbf >nul");
  EXPECT_EQ(restored.exitCode, 0) << restored.output;
  EXPECT_TRUE(ReadFile("zaluzie.dat") == blindBytes);
  EXPECT_TRUE(ReadFile("zakazky.dbf") == table);

  // The same archive with a byte of its data flipped restores nothing.
  std::string damaged = ReadFile("archiv.exe");
  const std::size_t name = damaged.find(c.upperCase ? "ZALUZIE.DAT" : "zaluzie.dat");
  ASSERT_NE(name, std::string::npos);
  damaged[name + 11 + 200] = static_cast<char>(damaged[name + 11 + 200] ^ 0x10);
  WriteFile("archiv.exe", damaged);
  WriteFile("zaluzie.dat", "mine");
  ExpectFails("archiv.exe -o zaluzie.dat zakazky.dbf");
  EXPECT_EQ(ReadFile("zaluzie.dat"), "mine");
}

INSTANTIATE_TEST_SUITE_P(Tools, OtherZipTools, ::testing::ValuesIn(kTools),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
