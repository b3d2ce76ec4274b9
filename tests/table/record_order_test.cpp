#include "table/record_order.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "process/process.h"
#include "support/table_fixture.h"
#include "text/cp852.h"

namespace {

using RecordOrderTest = TableTest;

std::string Words(std::initializer_list<unsigned> words) {
  std::string s(words.size() * 2, '\0');
  std::size_t i = 0;
  for (unsigned w : words) PutWord(s, 2 * i++, w);
  return s;
}

TEST_F(RecordOrderTest, RecordNumberAtReadsOneEntry) {
  WriteFile("o.ind", Words({77, 5, 300, 0}));
  CurrentTable.RecordCount = 99;
  EXPECT_EQ(RecordNumberAt("o"_cp, 4), 0);  // past the end: count untouched
  EXPECT_EQ(CurrentTable.RecordCount, 99);
  EXPECT_EQ(RecordNumberAt("O"_cp, 2), 300);
  EXPECT_EQ(CurrentTable.RecordCount, 3);
  EXPECT_EQ(RecordNumberAt("o"_cp, 0), 77);  // the reserved word
  EXPECT_EQ(RecordNumberAt("o"_cp, 3), 0);
  EXPECT_EQ(RecordNumberAt("missing"_cp, 1), 0);
  EXPECT_EQ(CurrentTable.RecordCount, 3);
}

TEST_F(RecordOrderTest, SetRecordNumberAtGrowsTheFile) {
  WriteFile("o.ind", Words({0, 1, 2}));
  SetRecordNumberAt("o"_cp, 5, 9);
  EXPECT_EQ(ReadFile("o.ind"), Words({0, 1, 2, 0, 0, 9}));
  EXPECT_EQ(CurrentTable.RecordCount, 5);
  SetRecordNumberAt("o"_cp, 2, 7);
  EXPECT_EQ(ReadFile("o.ind"), Words({0, 1, 7, 0, 0, 9}));
  EXPECT_EQ(CurrentTable.RecordCount, 5);

  SetRecordNumberAt("filter"_cp, 1, 1);
  EXPECT_EQ(ReadFile("filter.ind"), std::string("\0\0\1\0", 4));
  EXPECT_EQ(CurrentTable.RecordCount, 1);
}

TEST_F(RecordOrderTest, FlushAppendsTheFilledSlotsPacked) {
  ClearIndexBuffer();
  FlushIndexBuffer("e"_cp);  // nothing onto a missing file: an empty file
  EXPECT_EQ(ReadFile("e.ind"), "");
  EXPECT_EQ(CurrentTable.RecordCount, 0);

  for (int i = 1; i <= 5000; ++i) CurrentTable.IndexBuffer[i] = static_cast<std::uint16_t>(i);
  FlushIndexBuffer("o"_cp);
  CurrentTable.IndexBuffer[1] = 9001;
  CurrentTable.IndexBuffer[3] = 9003;  // slot 2 stays empty
  for (int i = 4; i <= 2001; ++i) CurrentTable.IndexBuffer[i] = 7;
  FlushIndexBuffer("o"_cp);
  auto words = OrderWords("o.ind");
  ASSERT_EQ(words.size(), 1u + 5000 + 2000);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[5000], 5000u);
  EXPECT_EQ(words[5001], 9001u);
  EXPECT_EQ(words[5002], 9003u);
  EXPECT_EQ(words[5003], 7u);
  EXPECT_EQ(CurrentTable.RecordCount, 7000);
  for (int i = 1; i <= kIndexBufferSlots; ++i) ASSERT_EQ(CurrentTable.IndexBuffer[i], 0);
}

// The engine answers from a copy of the order file, but every call must see
// the file as it is on disk then: the copy is read again whenever something
// may have changed the files (WriteFile says so, as a child process does).
// A program killed between naming its new order file and renaming it
// leaves the hidden name behind; the next replacement of that file removes
// it (the filter's temp.ind is replaced by every step), unless its process
// still runs.
TEST_F(RecordOrderTest, AReplacementRemovesTheTemporaryOfAKilledOne) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string left = ".temp.ind-" + std::to_string(gone) + "-0";
  const std::string live = ".temp.ind-" + std::to_string(getpid()) + "-7";
  WriteFile(left, Words({0, 1}));
  WriteFile(live, Words({0, 1}));
  for (int i = 1; i <= 3; ++i) CurrentTable.IndexBuffer[i] = static_cast<std::uint16_t>(i);
  FlushIndexBuffer("temp"_cp);
  EXPECT_EQ(ReadFile("temp.ind"), Words({0, 1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(live));
}

TEST_F(RecordOrderTest, SeesTheFileAsItIsNowAfterReplacements) {
  WriteFile("o.ind", Words({0, 1, 2, 3}));
  EXPECT_EQ(RecordNumberAt("o"_cp, 2), 2);
  EXPECT_EQ(RecordNumberAt("o"_cp, 3), 3);

  WriteFile("o.ind", Words({0, 4, 5, 6}));  // overwritten in place, same size
  EXPECT_EQ(RecordNumberAt("o"_cp, 2), 5);

  WriteFile("new.ind", Words({0, 8, 9}));
  std::filesystem::rename("new.ind", "o.ind");  // replaced by another file
  NoteFilesMayHaveChanged();
  EXPECT_EQ(RecordNumberAt("o"_cp, 2), 9);
  EXPECT_EQ(CurrentTable.RecordCount, 2);

  std::filesystem::remove("o.ind");
  NoteFilesMayHaveChanged();
  EXPECT_EQ(RecordNumberAt("o"_cp, 1), 0);
  SetRecordNumberAt("o"_cp, 1, 4);
  EXPECT_EQ(RecordNumberAt("o"_cp, 1), 4);

  // A child process replaces the file: seen without being told.
  std::ofstream("copied.ind", std::ios::binary) << Words({0, 6, 7});
  EXPECT_EQ(RecordNumberAt("o"_cp, 1), 4);
  ASSERT_EQ(RunProcess({"cp", "copied.ind", "o.ind"}).exitCode, 0);
  EXPECT_EQ(RecordNumberAt("o"_cp, 2), 7);
}

}  // namespace
