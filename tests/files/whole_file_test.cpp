// Reading a file whole: its bytes, or nothing with the reason in errno;
// anything but a regular file is refused without waiting on it.
#include "files/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/scratch_folder.h"

namespace {

TEST(ReadWholeFile, GivesTheBytesOrTheReason) {
  ScratchFolder scratch;
  const std::string large(200 * 1024 + 7, 'x');
  WriteFile("large.dbf", large);
  WriteFile("empty.dbf", "");
  std::filesystem::create_directory("folder.dbf");
  ASSERT_EQ(mkfifo("pipe.dbf", 0600), 0);

  auto bytes = ReadWholeFile("large.dbf");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), large);
  bytes = ReadWholeFile("empty.dbf");
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->empty());

  struct Case {
    const char* name;
    int err;
  } refused[] = {{"missing.dbf", ENOENT}, {"folder.dbf", EISDIR}, {"pipe.dbf", EISDIR}};
  for (const Case& c : refused) {
    errno = 0;
    EXPECT_FALSE(ReadWholeFile(c.name)) << c.name;
    EXPECT_EQ(errno, c.err) << c.name;
  }
}

}  // namespace
