// Replacing a file whole: the old contents stay until the commit, nothing of
// an abandoned replacement is left, and the sweep takes only the
// temporaries of processes that are gone.
#include "files/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/storage.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder = ".") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, TheOldContentsStayUntilTheCommitAndNothingElseIsLeft) {
  ScratchFolder scratch;
  const mode_t mask = umask(022);
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    ReplaceFile::Options options;
    options.namedOnly = named;
    fs::create_directory("sub");
    WriteFile("sub/t.txt", "old");
    {
      ReplaceFile file("sub/t.txt", options);
      ASSERT_TRUE(file.Create());
      ASSERT_TRUE(file.Write("new, not committed", 18));
      EXPECT_EQ(ReadFile("sub/t.txt"), "old");
      EXPECT_EQ(Names("sub").size(), named ? 2u : 1u);  // the named temporary beside it
    }
    EXPECT_EQ(Names("sub"), std::vector<std::string>{"t.txt"});
    EXPECT_EQ(ReadFile("sub/t.txt"), "old");

    storage::ResetStorageState();
    ReplaceFile file("sub/t.txt", options);
    ASSERT_TRUE(file.Create());
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFile("sub/t.txt"), "new");
    // A write, the temporary's sync, the rename, the folder's sync: a named
    // temporary is synced once, as an unnamed one.
    EXPECT_EQ(storage::faults::MutatingOperations(), 4);
    EXPECT_EQ(Names("sub"), std::vector<std::string>{"t.txt"});
    struct stat st {};
    ASSERT_EQ(stat("sub/t.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    fs::remove_all("sub");
  }
  umask(mask);
}

// A folder shared by a group stays shared: the file that replaces another
// has its mode, owner and group, whatever the umask; a new file has 0666
// less the umask.
TEST(ReplaceFile, AReplacedFileKeepsItsModeOwnerAndGroupAndANewOneFollowsTheUmask) {
  ScratchFolder scratch;
  const mode_t mask = umask(027);
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    ReplaceFile::Options options;
    options.namedOnly = named;
    for (mode_t mode : {0660, 0600, 0664, 0640}) {
      WriteFile("fax.dat", "3\r\n");
      ASSERT_EQ(chmod("fax.dat", mode), 0);
      const bool root = geteuid() == 0;  // only root may give a file to another owner
      if (root) {
        ASSERT_EQ(chown("fax.dat", 1234, 2345), 0);
      }
      ReplaceFile file("fax.dat", options);
      ASSERT_TRUE(file.Create());
      ASSERT_TRUE(file.Write("4\r\n", 3));
      ASSERT_TRUE(file.Commit());
      struct stat st {};
      ASSERT_EQ(stat("fax.dat", &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
      if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 2345u);
      }
    }
    fs::remove("fax.dat");
    ReplaceFile file("new.txt", options);
    ASSERT_TRUE(file.Create() && file.Write("x", 1) && file.Commit());
    struct stat st {};
    ASSERT_EQ(stat("new.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    fs::remove("new.txt");
  }
  umask(mask);
}

// The tests run as root, whom the system lets write anything: the
// protection is read from the permissions.
TEST(ReplaceFile, AWriteProtectedTargetIsNeverReplaced) {
  ScratchFolder scratch;
  WriteFile("t.txt", "old");
  for (mode_t mode : {0444, 0400, 0}) {
    chmod("t.txt", mode);
    ReplaceFile file("t.txt");
    errno = 0;
    EXPECT_FALSE(file.Create()) << std::oct << mode;
    EXPECT_EQ(errno, EACCES);
  }
  EXPECT_EQ(ReadFile("t.txt"), "old");
  chmod("t.txt", 0200);
  ReplaceFile file("t.txt");
  EXPECT_TRUE(file.Create());
}

TEST(ReplaceFile, TheSweepTakesOnlyTemporariesOfTheTagWhoseProcessIsGone) {
  ScratchFolder scratch;
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string g = std::to_string(gone), live = std::to_string(getpid());
  const struct {
    std::string name;
    bool swept;
  } cases[] = {
      {".t.txt-" + g + "-0", true}, {".t.txt-" + g + "-x1", true}, {".t.txt-" + live + "-0", false},
      {".t.txt-x9-0", false},       {".t.txt-" + g, false},        {".u.txt-" + g + "-0", false},
      {"t.txt-" + g + "-0", false}, {".t.txt--0", false},          {"t.txt", false},
  };
  for (const auto& c : cases) WriteFile(c.name, "x");
  SweepTemporaries(".", "t.txt");
  for (const auto& c : cases) EXPECT_EQ(fs::exists(c.name), !c.swept) << c.name;
}

}  // namespace
