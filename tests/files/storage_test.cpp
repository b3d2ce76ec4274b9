// The file layer: what a failure says and keeps, which writes a sync makes
// durable, and the fault seam's power cut, which must forget exactly the
// writes a real cut can take.
#include "files/storage.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "files/storage_log.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using storage::faults::Operation;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override { storage::ResetStorageState(); }
  void TearDown() override { storage::ResetStorageState(); }
  ScratchFolder folder_;
};

// Writes a file in place, as the table engine does: open, write at an offset, close.
bool WriteInPlace(const fs::path& path, const std::string& bytes, std::uint64_t at) {
  int fd = storage::Open(path, O_RDWR | O_CREAT);
  if (fd < 0) return false;
  bool ok = storage::WriteAllAt(fd, bytes.data(), bytes.size(), at);
  return storage::Close(fd) && ok;
}

TEST_F(StorageTest, AnArmedFaultFailsTheNthOperationOfItsKindNamingTheFileAndLogsOneLine) {
  Write("t.dbf", "0123456789");
  storage::faults::FailNth(Operation::kWrite, 2, ENOSPC);
  EXPECT_TRUE(WriteInPlace("t.dbf", "a", 0));
  errno = 0;
  EXPECT_FALSE(WriteInPlace("t.dbf", "b", 1));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(WriteInPlace("t.dbf", "c", 2));  // once only
  EXPECT_EQ(Read("t.dbf"), "a1c3456789");
  const storage::Failure& failure = storage::LastStorageFailure();
  EXPECT_STREQ(failure.operation, "write");
  EXPECT_EQ(failure.file, "t.dbf");
  EXPECT_EQ(failure.error, ENOSPC);
  const std::string log = Read(kProgramLogFile);
  EXPECT_NE(log.find(" write t.dbf: No space left on device\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

  storage::faults::FailNth(Operation::kRename, 1, EIO);
  EXPECT_FALSE(storage::Rename("t.dbf", "u.dbf"));
  EXPECT_TRUE(fs::exists("t.dbf"));
  storage::faults::FailNth(Operation::kSync, 1, EIO);
  EXPECT_FALSE(storage::SyncWrittenFiles());
  EXPECT_TRUE(storage::HasUnsyncedWrites());  // still to be made durable
  EXPECT_TRUE(storage::SyncWrittenFiles());
  EXPECT_FALSE(storage::HasUnsyncedWrites());
}

TEST_F(StorageTest, APowerCutForgetsTheWritesSinceEachFilesLastSyncAndNothingElse) {
  Write("orders.dbf", "AAAA");
  Write("blinds.dat", "bbbb");
  Write("fax.dat", "3\r\n");
  storage::faults::RecordForPowerCut();
  ASSERT_TRUE(WriteInPlace("orders.dbf", "X", 0));
  ASSERT_TRUE(storage::SyncWrittenFiles());  // the order left: durable
  ASSERT_TRUE(WriteInPlace("orders.dbf", "Y", 1));
  ASSERT_TRUE(WriteInPlace("blinds.dat", "Z", 3));
  ASSERT_TRUE(WriteInPlace("new.dat", "new", 0));
  // A replacement renamed but its folder not yet synced, and one that was.
  Write(".tmp1", "4\r\n");
  ASSERT_TRUE(storage::Rename(".tmp1", "fax.dat"));
  storage::faults::PowerCut();
  EXPECT_EQ(Read("orders.dbf"), "XAAA");
  EXPECT_EQ(Read("blinds.dat"), "bbbb");
  EXPECT_FALSE(fs::exists("new.dat"));
  EXPECT_EQ(Read("fax.dat"), "3\r\n");

  Write(".tmp2", "5\r\n");
  ASSERT_TRUE(storage::Rename(".tmp2", "fax.dat"));
  ASSERT_TRUE(storage::SyncFolder("."));
  storage::faults::PowerCut();
  EXPECT_EQ(Read("fax.dat"), "5\r\n");
}

// A file synced by its name (the restore's unpacked files before their swap)
// is durable, and not synced again by the next sync of the written files.
TEST_F(StorageTest, AFileSyncedByItsNameKeepsItsWritesAndIsNotSyncedAgain) {
  Write("zakazky.dbf.$$$", "....");
  storage::faults::RecordForPowerCut();
  ASSERT_TRUE(WriteInPlace("zakazky.dbf.$$$", "new", 0));
  ASSERT_TRUE(storage::HasUnsyncedWrites());
  ASSERT_TRUE(storage::SyncFile("zakazky.dbf.$$$"));
  EXPECT_FALSE(storage::HasUnsyncedWrites());
  storage::faults::PowerCut();
  EXPECT_EQ(Read("zakazky.dbf.$$$"), "new.");
}

TEST_F(StorageTest, TheCutComesBeforeTheNthMutatingOperation) {
  Write("t.dbf", "....");
  static bool cut;
  cut = false;
  storage::faults::CutPowerAt(3, [] { cut = true; });
  ASSERT_TRUE(WriteInPlace("t.dbf", "1", 0));  // 1
  int fd = storage::Open("t.dbf", O_RDWR);
  ASSERT_TRUE(storage::SyncData(fd));  // 2
  EXPECT_FALSE(cut);
  ASSERT_TRUE(storage::WriteAllAt(fd, "2", 1, 1));  // 3: cut first, then written
  EXPECT_TRUE(cut);
  storage::Close(fd);
  EXPECT_EQ(storage::faults::MutatingOperations(), 3);
  EXPECT_EQ(Read("t.dbf"), "12..");
}

TEST(StorageLog, TheLogIsKeptSmallAndItsNewestEntryIsWhole) {
  ScratchFolder folder;
  const std::string errors(450 * 1024, 'e');
  for (int print = 0; print < 50; ++print) AppendLogEntry("print " + std::to_string(print) + "\n" + errors);
  EXPECT_LE(fs::file_size(kProgramLogFile), 2u * 1024 * 1024);
  EXPECT_LE(fs::file_size(kOlderProgramLogFile), 2u * 1024 * 1024);
  const std::string log = Read(kProgramLogFile);
  EXPECT_NE(log.find(" print 49\n" + errors + "\n"), std::string::npos);
}

}  // namespace
