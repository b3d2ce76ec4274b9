// Truncated and damaged table files: the engine either ends with its message
// about the file, or opens it and reads what is there without changing it.

#include <gtest/gtest.h>

#include <random>

#include "platform/cp852.h"
#include "table/record_access.h"
#include "table/table.h"
#include "table_fixture.h"

namespace {

using TableDamagedTest = TableTest;

void OpenShowingOutput(const char* name) {
  dup2(2, 1);
  OpenTable(ShortString::FromBytes(name));
}

// Opens t.dbf as it stands: the program's end with the bad-table message when
// the header says so, otherwise every position read and the file unchanged.
void OpenAndReadAll(const std::string& bytes) {
  WriteFile("t.dbf", bytes);
  std::filesystem::remove("t.ind");
  std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + static_cast<long>(std::min(bytes.size(), kHeaderBytesToCheck)));
  std::int16_t fields = 0;
  if (CheckTableHeader(head, bytes.size(), fields)) {
    EXPECT_EXIT(OpenShowingOutput("t"), ::testing::ExitedWithCode(kBadTableExitCode), "Subor t\\.dbf ");
    return;
  }
  unsigned recordLength = head[10] | (head[11] << 8);
  if (recordLength + 1 > 32768) {  // more than the default cache holds
    EXPECT_EXIT(OpenShowingOutput("t"), ::testing::ExitedWithCode(kNoCacheMemoryExitCode), "Subor t\\.dbf ma vetu");
    return;
  }
  ResetTableState();
  OpenTable("t"_cp);
  unsigned last = std::min(CurrentTable.RecordCount + 1u, 300u);
  for (unsigned p = 0; p <= last; ++p) ReadRecordAt("t"_cp, static_cast<std::uint16_t>(p));
  EXPECT_EQ(ReadFile("t.dbf"), bytes);
}

TEST_F(TableDamagedTest, EveryPrefixOfASmallTableEndsClearlyOrReads) {
  const std::string whole = MakeDbf({{"MENO", 'C', 6}, {"SUMA", 'N', 5, 1}}, {"Novak  12.5", "Kovac   3.0", "Horak 100.0"});
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    std::string prefix = whole.substr(0, length);
    OpenAndReadAll(prefix);
    if (length < 32 * 3 + 1) continue;  // the header is there from here on
    // Every record the file holds whole is read as written; a cut one is not read.
    for (unsigned r = 1; r <= 3; ++r) {
      FieldValues[1] = ShortString::FromBytes("before");
      ReadRecordAt("t"_cp, static_cast<std::uint16_t>(r));
      bool wholeRecord = length >= 97 + 12 * r;
      EXPECT_EQ(Value(1), wholeRecord ? whole.substr(97 + 12 * (r - 1) + 1, 6) : "before") << r;
    }
  }
}

TEST_F(TableDamagedTest, RandomHeaderBytesEndClearlyOrRead) {
  const std::string whole = MakeDbf({{"MENO", 'C', 6}, {"SUMA", 'N', 5, 1}}, {"Novak  12.5", "Kovac   3.0"});
  std::mt19937 random(3);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = whole;
    for (int k = 0; k < 4; ++k) bytes[random() % 97] = static_cast<char>(random());
    OpenAndReadAll(bytes);
  }
}

}  // namespace
