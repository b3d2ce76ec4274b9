// The interpreter's archive commands, read back by Info-ZIP unzip and
// Python's zipfile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/device_map.h"
#include "platform/process.h"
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
    for (const auto& [name, data] : entries) {
      bool link = name.size() > 5 && name.substr(name.size() - 5) == "|link";
      std::string n = link ? name.substr(0, name.size() - 5) : name;
      script += "i = zipfile.ZipInfo(" + Quote(n) + ")\n";
      if (link) script += "i.create_system = 3\ni.external_attr = 0o120777 << 16\n";
      script += "z.writestr(i, " + Quote(data) + ")\n";
    }
    script += "z.close()\n";
    Outcome o = Run({"/usr/bin/python3", "-c", script, archive});
    ASSERT_EQ(o.exitCode, 0) << o.output;
  }
  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'' || c == '\\') ? std::string("\\") + c : std::string(1, c);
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
  WriteFile("broken.zip", "this is no zip archive at all");
  ExpectFails("pkzip broken zaluzie.dat");
  EXPECT_EQ(ReadFile("broken.zip"), "this is no zip archive at all");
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

  // Without a sound archiv.zip nothing is made and an old archiv.exe stays.
  WriteFile("other.zip", "PK\x03\x04 damaged");
  ExpectFails("zip2exe other");
  EXPECT_FALSE(fs::exists("other.exe"));
  ExpectFails("zip2exe nothing");
  ExpectFails("zip2exe");
}

TEST_F(ArchiveCommandTest, ExeUnpacksOverTheWorkingFiles) {
  WriteFile("zaluzie.dat", "blinds of Monday");
  WriteFile("ZAKAZKY.DBF", "orders of Monday");
  ASSERT_EQ(Cmd("pkzip archiv zaluzie.dat zakazky.dbf").exitCode, 0);
  ASSERT_EQ(Cmd("zip2exe archiv").exitCode, 0);
  WriteFile("zaluzie.dat", "blinds of Tuesday, longer");
  fs::remove("ZAKAZKY.DBF");
  WriteFile("zakazky.dbf", "orders of Tuesday");  // the same file in another letter case

  EXPECT_EQ(Cmd("archiv.exe -o >nul").exitCode, 0);
  EXPECT_EQ(ReadFile("zaluzie.dat"), "blinds of Monday");
  EXPECT_EQ(ReadFile("zakazky.dbf"), "orders of Monday");
  EXPECT_FALSE(fs::exists("ZAKAZKY.DBF") && !fs::equivalent("ZAKAZKY.DBF", "zakazky.dbf"));
  // Nothing else is left: no temporaries, no journal.
  EXPECT_EQ(Tree("."),
            (std::vector<std::string>{"archiv.exe=" + ReadFile("archiv.exe"), "archiv.zip=" + ReadFile("archiv.zip"),
                                      "zakazky.dbf=orders of Monday", "zaluzie.dat=blinds of Monday"}));
  ExpectFails("archiv.exe");  // only -o is known
  ExpectFails("missing.exe -o");
}

TEST_F(ArchiveCommandTest, UnsafeEntriesRefuseTheWholeArchive) {
  fs::create_directories(scratch.outside() / "elsewhere");
  fs::create_directory_symlink(scratch.outside() / "elsewhere", "away");
  fs::create_directory("sub");
  WriteFile("zaluzie.dat", "mine");
  struct Case {
    const char* why;
    const char* name;
  };
  const Case cases[] = {
      {"absolute", "/tmp/lamelio-absolute-entry"},
      {"absolute, DOS style", "\\zaluzie.dat"},
      {"a drive", "C:zaluzie.dat"},
      {"up a level", "../escaped"},
      {"up a level, DOS style", "sub\\..\\..\\escaped"},
      {"down and up again", "sub/../zaluzie.dat"},
      {"a link", "pointer|link"},
      {"through a linked folder", "away/planted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The sound entry comes first: nothing of it may be written either.
    MakeZip("bad.exe", {{"zaluzie.dat", "theirs"}, {c.name, "payload"}});
    std::vector<std::string> before = Tree(".");
    ExpectFails("bad.exe -o");
    EXPECT_EQ(Tree("."), before);
    EXPECT_EQ(Tree(scratch.outside() / "elsewhere"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(scratch.outside() / "escaped"));
    EXPECT_FALSE(fs::exists("/tmp/lamelio-absolute-entry"));
  }
  // Entries in a folder of the working directory are fine.
  MakeZip("good.exe", {{"sub/inner.txt", "inner"}, {"zaluzie.dat", "theirs"}});
  EXPECT_EQ(Cmd("good.exe -o").exitCode, 0);
  EXPECT_EQ(ReadFile("sub/inner.txt"), "inner");
  EXPECT_EQ(ReadFile("zaluzie.dat"), "theirs");
}

TEST_F(ArchiveCommandTest, ADamagedArchiveChangesNothing) {
  WriteFile("zaluzie.dat", std::string(3000, 'a'));
  WriteFile("zakazky.dbf", std::string(3000, 'b'));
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
    ExpectFails("archiv.exe -o >nul");
    EXPECT_EQ(Tree("."), before);
  }
}

}  // namespace
