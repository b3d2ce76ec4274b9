// Truncated and damaged table files: the engine either ends with its message
// about the file, or opens it and reads what is there without changing it.
// What each damage must give is written down here, case by case.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <random>

#include "support/table_fixture.h"
#include "table/record_access.h"
#include "table/table.h"
#include "text/cp852.h"

namespace {

using TableDamagedTest = TableTest;

// The small table of these tests: a header of 97 bytes (two fields and the
// terminator), records of 12 bytes (the mark, MENO 6, SUMA 5), the end mark.
constexpr std::size_t kHeader = 97, kRecord = 12;
const std::vector<std::string> kNames = {"Novak ", "Kovac ", "Horak "};

std::string SmallTable() {
  return MakeDbf({{"MENO", 'C', 6}, {"SUMA", 'N', 5, 1}}, {"Novak  12.5", "Kovac   3.0", "Horak 100.0"});
}

void OpenShowingOutput(const char* name) {
  dup2(2, 1);
  OpenTable(ShortString::FromBytes(name));
}

// What opening a damaged t.dbf must give.
struct Outcome {
  int exitCode = 0;          // 0: it opens
  const char* message = "";  // the start of the program's last words about t.dbf
  int records = 0;           // when it opens: the records read as written (MENO checked)
};

Outcome Opens(int records) { return {0, "", records}; }
Outcome Refused(const char* message) { return {kBadTableExitCode, message, 0}; }

// Opens t.dbf as it stands and checks the outcome: the end with its message,
// or every position read, the whole records as written, the file unchanged.
void ExpectOutcome(const std::string& bytes, const Outcome& expected) {
  WriteFile("t.dbf", bytes);
  std::filesystem::remove("t.ind");
  if (expected.exitCode != 0) {
    EXPECT_EXIT(OpenShowingOutput("t"), ::testing::ExitedWithCode(expected.exitCode),
                std::string("Subor t\\.dbf ") + expected.message);
    return;
  }
  ResetTableState();
  OpenTable("t"_cp);
  EXPECT_EQ(CurrentTable.RecordCount, expected.records);
  for (unsigned p = 0; p <= CurrentTable.RecordCount + 1u && p <= 300; ++p)
    ReadRecordAt("t"_cp, static_cast<std::uint16_t>(p));
  for (int r = 1; r <= 3; ++r) {
    FieldValues[1] = ShortString::FromBytes("before");
    ReadRecordAt("t"_cp, static_cast<std::uint16_t>(r));
    EXPECT_EQ(Value(1), r <= expected.records ? kNames[static_cast<std::size_t>(r - 1)] : "before") << r;
  }
  EXPECT_EQ(ReadFile("t.dbf"), bytes);
}

TEST_F(TableDamagedTest, EveryPrefixOfASmallTableEndsClearlyOrReads) {
  const std::string whole = SmallTable();
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    Outcome expected = length < 32 ? Refused("je kratsi ako hlavicka tabulky")
                       : length < kHeader
                           ? Refused("ma dlzku hlavicky 97 za koncom suboru")
                           : Opens(static_cast<int>(std::min<std::size_t>((length - kHeader) / kRecord, 3)));
    ExpectOutcome(whole.substr(0, length), expected);
  }
}

TEST_F(TableDamagedTest, EachDamageOfTheHeaderEndsClearlyOrReads) {
  struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
    Outcome expected;
  };
  const Damage damages[] = {
      {"header length below 32", [](std::string& b) { PutWord(b, 8, 31); },
       Refused("ma dlzku hlavicky 31, menej ako 32")},
      {"header length past the end", [](std::string& b) { PutWord(b, 8, 4000); },
       Refused("ma dlzku hlavicky 4000 za koncom suboru")},
      {"a record count above 65535", [](std::string& b) { PutWord(b, 6, 1); }, Refused("ma viac ako 65535 viet")},
      {"fields wider than the record", [](std::string& b) { PutWord(b, 10, 11); },
       Refused("ma polia sirky 11 bajtov vo vete dlzky 11")},
      {"a record too long for the cache",
       [](std::string& b) { PutWord(b, 10, 65535); },
       {kNoCacheMemoryExitCode, "ma vetu dlzky 65535", 0}},
      {"more records claimed than there are", [](std::string& b) { PutWord(b, 4, 50); }, Opens(3)},
      {"fewer records claimed than there are", [](std::string& b) { PutWord(b, 4, 1); }, Opens(3)},
      {"fewer claimed, then a flag that is neither",
       [](std::string& b) {
         PutWord(b, 4, 1);
         b[kHeader + kRecord] = 'x';
       },
       Opens(1)},
      {"no records claimed", [](std::string& b) { PutWord(b, 4, 0); }, Opens(3)},
      {"the terminator missing", [](std::string& b) { b[96] = ' '; }, Opens(3)},
      {"the end mark missing", [](std::string& b) { b.pop_back(); }, Opens(3)},
      {"a deleted record", [](std::string& b) { b[kHeader + kRecord] = '*'; }, Opens(3)},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::string bytes = SmallTable();
    damage.apply(bytes);
    ExpectOutcome(bytes, damage.expected);
  }
}

// Random header bytes, without a table of outcomes: whatever they say, the
// program ends with one of its two messages about the file, or it opens the
// file, reads every position and leaves it as it was.
TEST_F(TableDamagedTest, RandomHeaderBytesEndClearlyOrRead) {
  const std::string whole = SmallTable();
  std::mt19937 random(3);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = whole;
    for (int k = 0; k < 4; ++k) bytes[random() % kHeader] = static_cast<char>(random());
    WriteFile("t.dbf", bytes);
    std::filesystem::remove("t.ind");
    EXPECT_EXIT(
        {
          OpenShowingOutput("t");
          for (unsigned p = 0; p <= CurrentTable.RecordCount + 1u && p <= 300; ++p)
            ReadRecordAt("t"_cp, static_cast<std::uint16_t>(p));
          std::_Exit(ReadFile("t.dbf") == bytes ? 0 : 1);
        },
        [](int status) {
          if (!WIFEXITED(status)) return false;
          int code = WEXITSTATUS(status);
          return code == 0 || code == kBadTableExitCode || code == kNoCacheMemoryExitCode;
        },
        "Subor t\\.dbf |^$");
  }
}

}  // namespace
