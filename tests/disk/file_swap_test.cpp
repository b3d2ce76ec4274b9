// The swap journal found at start-up: a sound one is completed or rolled
// back; one that cannot be read or that names anything but the program's
// own work files in the working folder is left alone, and no file changes.
#include "disk/file_swap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Builds a journal byte for byte: a heading line, the state line, then each pair as temporary,
// NUL, target, NUL, and last the line "end". The last test compares its result with what
// PrepareFileSwap writes, so a change of the format has to be made here too.
std::string Journal(const std::string& state, const std::vector<std::pair<std::string, std::string>>& swaps) {
  std::string text = "lamelio file swap\n" + state + "\n";
  // The NUL is added as a char; a literal "\0" would add nothing, since it counts as an empty C
  // string. The pair .zaluzie.dat.$$$ and zaluzie.dat takes 16 + 1 + 11 + 1 = 29 bytes.
  for (const auto& [temporary, target] : swaps) text += temporary + '\0' + target + '\0';
  return text + "end\n";
}

// Every file under the scratch folder (inside and outside the working
// folder) with its bytes.
std::map<std::string, std::string> Files(const ScratchFolder& scratch) {
  std::map<std::string, std::string> files;
  // The iterator does not follow links to folders by default, so the link "out", which points back
  // at the folder being walked, causes no endless descent. Links to files are skipped below
  // because is_regular_file looks through them. Folders get no entry, so an empty one that
  // vanished would not show.
  for (const auto& e : fs::recursive_directory_iterator(scratch.outside()))
    if (e.is_regular_file() && !e.is_symlink())
      files[fs::relative(e.path(), scratch.outside()).string()] = ReadFile(e.path());
  return files;
}

TEST(FileSwapJournal, OneNamingAnythingButOwnWorkFilesIsLeftAloneAndTouchesNothing) {
  const struct {
    const char* what;
    // May hold the placeholder OUTSIDE, since the scratch folder's path is known only once the
    // case runs. The "cut off" case keeps 40 bytes: 18 of heading, 10 of state and 12 of the first
    // name, so it ends before any NUL. The overlong name comes to 1 + 4996 + 4 = 5001 characters,
    // far above the 255 Linux file systems usually allow.
    std::string journal;
  } cases[] = {
      {"a target up a level", Journal("committed", {{".zaluzie.dat.$$$", "../victim"}})},
      {"a temporary up a level, rolled back", Journal("prepared", {{"../victim", "zaluzie.dat"}})},
      {"an absolute target", Journal("committed", {{".zaluzie.dat.$$$", "OUTSIDE/victim"}})},
      {"an absolute temporary, rolled back", Journal("prepared", {{"OUTSIDE/victim", "zaluzie.dat"}})},
      {"down and up again", Journal("committed", {{".zaluzie.dat.$$$", "sub/../../victim"}})},
      {"through a link to outside", Journal("committed", {{"out/.v.$$$", "out/victim"}})},
      {"a temporary that is no work file", Journal("committed", {{"orders.dbf", "zaluzie.dat"}})},
      {"a temporary in another folder", Journal("committed", {{"sub/.x.$$$", "zaluzie.dat"}})},
      {"a DOS separator", Journal("committed", {{".zaluzie.dat.$$$", "..\\victim"}})},
      {"a temporary that is a link to outside", Journal("committed", {{".link.$$$", "zaluzie.dat"}})},
      {"a temporary that is a folder", Journal("committed", {{".dir.$$$", "zaluzie.dat"}})},
      {"a target that is a folder", Journal("committed", {{".x.$$$", "sub"}})},
      {"one sound pair and one bad",
       Journal("committed", {{".zaluzie.dat.$$$", "zaluzie.dat"}, {".x.$$$", "../victim"}})},
      {"cut off", Journal("committed", {{".zaluzie.dat.$$$", "zaluzie.dat"}}).substr(0, 40)},
      {"no trailer", Journal("committed", {{".zaluzie.dat.$$$", "zaluzie.dat"}}) + "more"},
      {"an unknown state", Journal("finished", {{".zaluzie.dat.$$$", "zaluzie.dat"}})},
      {"empty", ""},
      {"a temporary whose name no file can have",
       Journal("committed", {{"." + std::string(4996, 'a') + ".$$$", "zaluzie.dat"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so nothing one case leaves behind can affect the next.
    ScratchFolder scratch;
    std::string journal = c.journal;
    // Replaces each placeholder; the loop ends only because the folder's own path does not contain
    // the word OUTSIDE.
    for (std::size_t at; (at = journal.find("OUTSIDE")) != std::string::npos;)
      journal.replace(at, 7, scratch.outside().string());
    // From here on, the files, folders and links that the cases name are really made, so that a
    // wrongly accepted journal would find something to move or delete and the comparison would
    // show it.
    WriteFile(scratch.outside() / "victim", "not ours");
    fs::create_directory("sub");
    fs::create_directory_symlink(scratch.outside(), "out");
    fs::create_symlink(scratch.outside() / "victim", ".link.$$$");
    fs::create_directory(".dir.$$$");
    WriteFile(scratch.outside() / ".v.$$$", "theirs");
    WriteFile("zaluzie.dat", "blinds");
    WriteFile("orders.dbf", "orders");
    WriteFile(".zaluzie.dat.$$$", "new blinds");
    WriteFile(".x.$$$", "new x");
    WriteFile("sub/.x.$$$", "new sub x");
    WriteFile(kFileSwapJournal, journal);
    // Taken after the journal is written, so the journal's own bytes are part of what must stay
    // the same.
    const auto before = Files(scratch);

    EXPECT_EQ(CompletePendingFileSwap(), PendingSwap::kUntrusted);
    EXPECT_EQ(Files(scratch), before);
    // No new swap is begun over it either.
    EXPECT_FALSE(PrepareFileSwap({{".y.$$$", "y"}}));
    // Compared again because a refused PrepareFileSwap must not overwrite the journal already
    // there.
    EXPECT_EQ(Files(scratch), before);
  }
}

TEST(FileSwapJournal, AFolderUnderItsNameIsLeftAlone) {
  ScratchFolder scratch;
  WriteFile("zaluzie.dat", "blinds");
  fs::create_directory(kFileSwapJournal);
  // A folder in the journal's place must count as untrusted, not as kNone, which would mean that
  // no swap is pending.
  EXPECT_EQ(CompletePendingFileSwap(), PendingSwap::kUntrusted);
  EXPECT_TRUE(fs::is_directory(kFileSwapJournal));
  EXPECT_EQ(ReadFile("zaluzie.dat"), "blinds");
}

TEST(FileSwapJournal, ASoundOneIsCompletedOrRolledBack) {
  for (const char* state : {"committed", "prepared"}) {
    SCOPED_TRACE(state);
    ScratchFolder scratch;
    fs::create_directory("sub");
    WriteFile("zaluzie.dat", "blinds");
    WriteFile(".zaluzie.dat.$$$", "new blinds");
    // A second form of work file: no leading dot, the ending .$$1, and a subfolder shared with its
    // target.
    WriteFile("sub/t.$$1", "new t");
    WriteFile(kFileSwapJournal, Journal(state, {{".zaluzie.dat.$$$", "zaluzie.dat"}, {"sub/t.$$1", "sub/t"}}));
    EXPECT_EQ(CompletePendingFileSwap(), PendingSwap::kDone);
    const bool committed = std::string(state) == "committed";
    EXPECT_EQ(ReadFile("zaluzie.dat"), committed ? "new blinds" : "blinds");
    // sub/t did not exist before, so completing the swap creates it and rolling back must leave it
    // missing.
    EXPECT_EQ(fs::exists("sub/t"), committed);
    EXPECT_FALSE(fs::exists(".zaluzie.dat.$$$"));
    EXPECT_FALSE(fs::exists("sub/t.$$1"));
    EXPECT_FALSE(fs::exists(kFileSwapJournal));
    // The first call removed the journal, so a repeated start finds nothing to do.
    EXPECT_EQ(CompletePendingFileSwap(), PendingSwap::kNone);
  }
}

// The journal keeps its names relative to the working folder and takes
// none from outside it.
TEST(FileSwapJournal, OnlyNamesInsideTheWorkingFolderArePrepared) {
  ScratchFolder scratch;
  WriteFile("a", "old a");
  WriteFile(".a.$$$", "new a");
  const fs::path here = fs::canonical(fs::current_path());
  EXPECT_FALSE(PrepareFileSwap({{scratch.outside() / ".a.$$$", scratch.outside() / "a"}}));
  EXPECT_FALSE(PrepareFileSwap({{"../.a.$$$", "../a"}}));
  // Checked before the valid swap below, which writes a journal itself and would hide one left by
  // the refused calls.
  EXPECT_FALSE(fs::exists(kFileSwapJournal));
  const std::vector<FileSwap> swaps = {{here / ".a.$$$", here / "a"}};
  ASSERT_TRUE(PrepareFileSwap(swaps));
  EXPECT_EQ(ReadFile(kFileSwapJournal), Journal("prepared", {{".a.$$$", "a"}}));
  ASSERT_TRUE(CommitFileSwap(swaps));
  EXPECT_EQ(ReadFile("a"), "new a");
  EXPECT_FALSE(fs::exists(kFileSwapJournal));
}

}  // namespace
