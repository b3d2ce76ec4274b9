/*
 * Each test writes a small table into the fixture's folder, opens it with OpenTable and compares
 * what that leaves behind: the global CurrentTable, the FieldValues slots and the order file t.ind
 * beside t.dbf. The order file outlives an open and decides the record count of the next one, so
 * tests that want it rebuilt remove it first. Opens that end the program run inside EXPECT_EXIT,
 * in a child process. The parent then looks at the files the child left, because both work in the
 * same folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "support/table_fixture.h"
#include "table/record_order.h"
#include "table/table.h"
#include "terminal/reporter.h"
#include "text/cp852.h"

namespace {

using OpenTableTest = TableTest;

// The field widths add up to 100 + 10 + 8 + 1 + 10 = 129 bytes, and one byte in front of every
// record makes the record length 130. The header is 32 bytes, five descriptors of 32 and a
// terminator, 193 in all. Slots 5 and 7 are filled beforehand: 5 belongs to the memo field and 7
// lies past the last field, so both must come through the open unchanged.
TEST_F(OpenTableTest, ReadsHeaderDescriptorsAndSetsInitialValues) {
  FieldValues[5] = ShortString::FromBytes("kept");
  FieldValues[7] = ShortString::FromBytes("above");
  WriteFile("t.dbf", MakeDbf({{"NAME", 'C', 100}, {"PRICE", 'N', 10, 2}, {"WHEN", 'D', 8}, {"OK", 'L', 1},
                              {"NOTE", 'M', 10}},
                             {std::string(129, 'x')}));
  OpenTable("T"_cp);  // any letter case
  EXPECT_EQ(CurrentTable.FieldCount, 5);
  EXPECT_EQ(CurrentTable.HeaderLength, 32 * 6 + 1);
  EXPECT_EQ(CurrentTable.RecordLength, 130);
  EXPECT_EQ(CurrentTable.RecordCount, 1);
  EXPECT_EQ(CurrentTable.LastRecordNumber, 1);
  EXPECT_EQ(CurrentTable.Descriptors[2].Name(), "PRICE"_cp);
  EXPECT_EQ(CurrentTable.Descriptors[2].Decimals(), 2);
  EXPECT_EQ(Value(1), std::string(100, ' '));  // the full width, past the 80 of Spaces
  EXPECT_EQ(Value(2), std::string(10, ' '));  // the decimals add nothing
  EXPECT_EQ(Value(3), std::string(8, ' '));
  EXPECT_EQ(Value(4), " ");
  EXPECT_EQ(Value(5), "kept");  // a memo reference gets no value
  EXPECT_EQ(Value(7), "above");
}

TEST_F(OpenTableTest, DescriptorsEndAtAnEarlierTerminator) {
  // 263 bytes of room after the terminator, as some tools write: the formula
  // alone would count 8 more fields.
  WriteFile("t.dbf", MakeDbf({{"A", 'C', 3}, {"B", 'N', 2}}, {"abc12"}, true, 263));
  OpenTable("t"_cp);
  // The header is 97 + 263 = 360 bytes long, which after the first 32 has room for 10 whole
  // descriptors. The terminator after the second one is what stops the count at 2.
  EXPECT_EQ(CurrentTable.FieldCount, 2);
  EXPECT_EQ(CurrentTable.HeaderLength, 32 * 3 + 1 + 263);
}

// An order file holds 16-bit words: word 0 is 0 and word p is the record number at position p.
// Three records therefore give 4 words, or 8 bytes, and 12001 give 24004. A table without records
// gets an empty file, without even word 0.
TEST_F(OpenTableTest, BuildsTheIdentityOrderInBatches) {
  struct Case {
    int records;
    std::uintmax_t orderBytes;
  } cases[] = {{0, 0}, {3, 8}, {12001, 2 * 12002}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    std::vector<std::string> records(static_cast<std::size_t>(c.records), "r");
    WriteFile("t.dbf", MakeDbf({{"A", 'C', 1}}, records));
    // The file left by the previous case has to go, or the open would take its count from there
    // and build nothing.
    std::filesystem::remove("t.ind");
    OpenTable("t"_cp);
    ASSERT_TRUE(std::filesystem::exists("t.ind"));
    EXPECT_EQ(std::filesystem::file_size("t.ind"), c.orderBytes);
    EXPECT_EQ(CurrentTable.RecordCount, c.records);
    auto words = OrderWords("t.ind");
    for (std::size_t p = 1; p < words.size(); ++p) ASSERT_EQ(words[p], p);
    if (!words.empty()) {
      EXPECT_EQ(words[0], 0u);
    }
  }
  // The building message was blanked out again.
  EXPECT_EQ(ConsoleScreen().at(2, 25).ch, ' ');
}

// The 16 bytes are 8 words; without word 0 that leaves 7 positions, pointing at records 2, 4 and
// so on up to 14. RecordCount follows the order file, while LastRecordNumber still follows the 20
// records of the table. The open must not rewrite an order file it finds.
TEST_F(OpenTableTest, AnExistingOrderFileGivesTheCount) {
  WriteFile("t.dbf", MakeDbf({{"A", 'C', 1}}, std::vector<std::string>(20, "a")));
  std::string order(16, '\0');  // 7 entries
  for (int p = 1; p <= 7; ++p) PutWord(order, 2 * static_cast<std::size_t>(p), static_cast<unsigned>(p * 2));
  WriteFile("t.ind", order);
  OpenTable("t"_cp);
  EXPECT_EQ(CurrentTable.RecordCount, 7);
  EXPECT_EQ(CurrentTable.LastRecordNumber, 20);
  EXPECT_EQ(ReadFile("t.ind"), order);
}

TEST_F(OpenTableTest, CacheIsHalfTheBudgetAndTheSameOnEveryOpen) {
  WriteFile("t.dbf", MakeDbf({{"A", 'C', 10}}, {"0123456789"}));
  OpenTable("t"_cp);
  EXPECT_EQ(CurrentTable.Cache.CacheSize, 65535u);
  // A second open gets the full size again, so the cache of the first one must not count against
  // the budget.
  OpenTable("t"_cp);
  EXPECT_EQ(CurrentTable.Cache.CacheSize, 65535u);
  // Start and end both at 0 mean an empty window: the open itself loads no records.
  EXPECT_EQ(CurrentTable.Cache.CacheStart, 0u);
  EXPECT_EQ(CurrentTable.Cache.CacheEnd, 0u);
  SetRecordCacheBudget(301);
  OpenTable("t"_cp);
  EXPECT_EQ(CurrentTable.Cache.CacheSize, 150u);  // 150.5 rounds to even
  // The smaller of the two limits counts: half of 100, not half of 301.
  SetMemoryBudget(100);                            // the platform's largest block caps it
  OpenTable("t"_cp);
  EXPECT_EQ(CurrentTable.Cache.CacheSize, 50u);
  // Half of this budget would be 524288 bytes, but the cache never grows past 65535.
  SetRecordCacheBudget(std::size_t(1) << 20);
  SetMemoryBudget(std::size_t(1) << 20);
  OpenTable("t"_cp);
  EXPECT_EQ(CurrentTable.Cache.CacheSize, 65535u);
}

// Ends with stdout on stderr, where death tests look.
void OpenSeeingOutput(const char* name) {
  // This redirects the whole process for good, so call it only inside EXPECT_EXIT, where the child
  // ends anyway.
  dup2(2, 1);
  OpenTable(ShortString::FromBytes(name));
}

TEST_F(OpenTableTest, MissingTableEndsWithTheMessageAndCodeZero) {
  EXPECT_EXIT(OpenSeeingOutput("none"), ::testing::ExitedWithCode(0),
              "Subor bud nejestvuje, alebo nieje spravna cesta\\.");
  // The name exists here but is a folder, which has to count as a missing table too.
  std::filesystem::create_directory("dir.dbf");
  EXPECT_EXIT(OpenSeeingOutput("dir"), ::testing::ExitedWithCode(0), "Subor bud nejestvuje");
}

// The engine shows nothing itself: the line goes to the writer the program
// installs (at the cursor of the window), then the program ends.
TEST_F(OpenTableTest, MissingTableLeavesItsLineThroughTheInstalledWriter) {
  // The brackets show that the line came through this writer. It prints to stderr itself, so
  // stdout needs no redirecting here.
  InstallLineWriter([](const ShortString& line) { std::fprintf(stderr, "[%s]\n", cp852::ToUtf8(line).c_str()); });
  EXPECT_EXIT(OpenTable("none"_cp), ::testing::ExitedWithCode(0),
              "\\[Subor bud nejestvuje, alebo nieje spravna cesta\\.\\]");
}

TEST_F(OpenTableTest, UnusableTablesEndTheProgramAndStayUntouched) {
  // Two fields make a header of 97 bytes and records of 1 + 4 + 3 = 8. Most cases below spoil one
  // thing in this table: a record length of 7 has no room for the extra byte before the fields,
  // and a 1 in byte 6 adds 65536 to the record count. Overwriting the terminator at byte 96 starts
  // a third descriptor, which would run to byte 128, past a header cut to 112.
  std::string good = MakeDbf({{"A", 'C', 4}, {"B", 'N', 3}}, {"abcd123", "efgh456"});
  std::string manyFields;
  {
    std::vector<FieldSpec> fields;
    for (int i = 0; i < 81; ++i) fields.push_back({"F" + std::to_string(i), 'C', 1});
    manyFields = MakeDbf(fields, {});
  }
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"short file", good.substr(0, 31), "kratsi ako hlavicka"},
      {"header length below 32", [&] { auto s = good; PutWord(s, 8, 31); return s; }(), "menej ako 32"},
      {"header past the end", [&] { auto s = good; PutWord(s, 8, 5000); return s; }(), "za koncom suboru"},
      {"count in bytes 6-7", [&] { auto s = good; s[6] = 1; return s; }(), "viac ako 65535 viet"},
      {"81 fields", manyFields, "viac ako 80 poli"},
      {"widths over the record", [&] { auto s = good; PutWord(s, 10, 7); return s; }(), "sirky 7 bajtov"},
      {"descriptor past the header", [&] { auto s = good; s[96] = 'X'; PutWord(s, 8, 112); return s; }(),
       "popis pola 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("bad.dbf", c.bytes);
    // With no order file beforehand, one found after the open could only come from the refused
    // table.
    std::filesystem::remove("bad.ind");
    EXPECT_EXIT(OpenSeeingOutput("bad"), ::testing::ExitedWithCode(kBadTableExitCode),
                std::string("Subor bad\\.dbf .*") + c.message);
    EXPECT_EQ(ReadFile("bad.dbf"), c.bytes);
    EXPECT_FALSE(std::filesystem::exists("bad.ind"));
  }
}

TEST_F(OpenTableTest, FewerFieldBytesThanTheRecordAreFine) {
  // The record takes 1 + 2 bytes for its field and 5 that no field covers, 8 in all. Only widths
  // larger than the record are refused.
  WriteFile("t.dbf", MakeDbf({{"A", 'C', 2}}, {"ab", "cd"}, true, 0, 5));
  OpenTable("t"_cp);
  EXPECT_EQ(CurrentTable.RecordLength, 8);
}

TEST_F(OpenTableTest, ARecordTooLongForTheCacheEndsTheProgram) {
  // The table has no records, so the refusal must come from the record length in the header and
  // not from a failed read.
  WriteFile("t.dbf", MakeDbf({{"A", 'C', 200}}, {}));
  SetRecordCacheBudget(400);  // a 200-byte cache cannot hold 201 bytes and the next
  EXPECT_EXIT(OpenSeeingOutput("t"), ::testing::ExitedWithCode(kNoCacheMemoryExitCode), "Subor t\\.dbf .*201");
}

}  // namespace
