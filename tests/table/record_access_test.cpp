#include "table/record_access.h"

#include <gtest/gtest.h>

#include "support/table_fixture.h"
#include "table/record_order.h"
#include "table/table.h"
#include "text/cp852.h"

namespace {

using RecordAccessTest = TableTest;

const std::vector<FieldSpec> kFields = {{"NAME", 'C', 6}, {"NUM", 'N', 3}, {"NOTE", 'M', 2}};
constexpr std::size_t kHeader = 32 * 4 + 1, kRecord = 12;

// Records "rec001123mm", "rec002123mm", ...
std::vector<std::string> Records(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "rec%03d%03dm%c", i, i % 1000, 'a' + i % 26);
    out.push_back(buf);
  }
  return out;
}

std::string Record(const std::string& table, int r) { return table.substr(kHeader + kRecord * (r - 1), kRecord); }

unsigned HeaderCount(const std::string& table) {
  return static_cast<unsigned char>(table[4]) | (static_cast<unsigned char>(table[5]) << 8);
}

void FillNew(const std::string& name, const std::string& num, const std::string& note) {
  SetValue(1, name);
  SetValue(2, num);
  SetValue(3, note);
}

TEST_F(RecordAccessTest, ReadsByPositionThroughTheOrder) {
  WriteFile("t.dbf", MakeDbf(kFields, Records(5)));
  WriteFile("t.ind", std::string("\0\0\5\0\2\0\0\0", 8));  // 5, 2, none
  OpenTable("t"_cp);
  ReadRecordAt("t"_cp, 1);
  EXPECT_EQ(Value(1), "rec005");
  EXPECT_EQ(Value(2), "005");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(FieldValues[3].data()), 2), "mf");  // a memo reference, as it is
  EXPECT_EQ(CurrentTable.CurrentRecordNumber, 5);
  ReadRecordAt("t"_cp, 2);
  EXPECT_EQ(Value(1), "rec002");
  for (std::uint16_t p : {std::uint16_t{3}, std::uint16_t{9}}) {  // no record there: the values stay
    ReadRecordAt("t"_cp, p);
    EXPECT_EQ(Value(1), "rec002");
    EXPECT_EQ(CurrentTable.CurrentPosition, p);
  }
  EXPECT_EQ(CurrentTable.CurrentRecordNumber, 0);
}

// An order naming a record the table does not have is damaged: it is built
// again in record order, at opening or when it is next read after a change.
TEST_F(RecordAccessTest, AnOrderNamingRecordsTheTableLacksIsRebuilt) {
  WriteFile("t.dbf", MakeDbf(kFields, Records(3)));
  WriteFile("t.ind", std::string("\0\0\3\0\x30\x75", 6));  // 3, then record 30,000
  OpenTable("t"_cp);
  EXPECT_EQ(OrderWords("t.ind"), (std::vector<unsigned>{0, 1, 2, 3}));
  EXPECT_EQ(CurrentTable.RecordCount, 3);

  WriteFile("t.ind", std::string("\0\0\2\0\7\0", 6));  // replaced while the table is open
  FillNew("edited", "001", "ee");
  ReadRecordAt("t"_cp, 2);
  EXPECT_EQ(Value(1), "rec002");
  WriteRecordAt("t"_cp, 2);
  EXPECT_EQ(OrderWords("t.ind"), (std::vector<unsigned>{0, 1, 2, 3}));
  std::string after = ReadFile("t.dbf");
  EXPECT_EQ(HeaderCount(after), 3u);
  EXPECT_EQ(after.size(), MakeDbf(kFields, Records(3)).size());
}

TEST_F(RecordAccessTest, DeletedMarkIsNotInterpreted) {
  std::string table = MakeDbf(kFields, Records(2));
  table[kHeader + kRecord] = '*';
  WriteFile("t.dbf", table);
  OpenTable("t"_cp);
  ReadRecordAt("t"_cp, 2);
  EXPECT_EQ(Value(1), "rec002");
}

// A header claiming more records than the file holds: the whole records
// present are the table's, and the next write puts the header right.
TEST_F(RecordAccessTest, AHeaderClaimingMoreRecordsCountsTheWholeRecordsPresent) {
  for (bool endMark : {false, true}) {
    SCOPED_TRACE(endMark);
    std::string table = MakeDbf(kFields, Records(6), false);
    table.resize(kHeader + kRecord * 3 + 5);  // records 4-6 are missing, 4 is cut
    if (endMark) table += '\x1A';
    WriteFile("t.dbf", table);
    std::filesystem::remove("t.ind");
    OpenTable("t"_cp);
    EXPECT_EQ(CurrentTable.LastRecordNumber, 3);
    EXPECT_EQ(CurrentTable.RecordCount, 3);
    EXPECT_EQ(OrderWords("t.ind"), (std::vector<unsigned>{0, 1, 2, 3}));
    ReadRecordAt("t"_cp, 3);
    ReadRecordAt("t"_cp, 4);
    EXPECT_EQ(Value(1), "rec003");
    EXPECT_EQ(ReadFile("t.dbf"), table);  // reading changes nothing

    WriteRecordAt("t"_cp, 3);  // unchanged values: only the header is put right
    EXPECT_EQ(HeaderCount(ReadFile("t.dbf")), 3u);
    FillNew("fourth", "004", "44");
    WriteRecordAt("t"_cp, 4);
    EXPECT_EQ(OrderWords("t.ind"), (std::vector<unsigned>{0, 1, 2, 3, 4}));
    std::string after = ReadFile("t.dbf");
    EXPECT_EQ(HeaderCount(after), 4u);
    EXPECT_EQ(Record(after, 4), " fourth00444");
    EXPECT_EQ(after.size(), kHeader + kRecord * 4 + 1);  // the byte after the old records follows the new one
  }
}

// A damaged option table: a header claiming 65,000 records of 30,000 bytes
// in a file of 20 KB, and an order file of two bytes. Opening and
// writing the record touch no more than the file's own size.
TEST_F(RecordAccessTest, AHeaderClaimOfGigabytesWritesNoGigabytes) {
  std::string table = MakeDbf({{"A", 'C', 200}}, {}, false);
  PutWord(table, 4, 65000);
  PutWord(table, 10, 30000);
  table.resize(20 * 1024, ' ');
  WriteFile("option.dbf", table);
  WriteFile("option.ind", std::string(2, '\0'));
  OpenTable("option"_cp);
  EXPECT_EQ(CurrentTable.LastRecordNumber, 0);
  ReadRecordAt("option"_cp, 1);
  SetValue(1, std::string(200, 'x'));
  WriteRecordAt("option"_cp, 1);
  EXPECT_LE(std::filesystem::file_size("option.dbf"), 20u * 1024 + 30000);
  EXPECT_EQ(HeaderCount(ReadFile("option.dbf")), 1u);
  EXPECT_EQ(OrderWords("option.ind"), (std::vector<unsigned>{0, 1}));
}

TEST_F(RecordAccessTest, WindowPolicyAscendingAndDescending) {
  WriteFile("t.dbf", MakeDbf(kFields, Records(20)));
  SetRecordCacheBudget(100);  // 50 bytes: four records and a byte
  OpenTable("t"_cp);
  RecordCache& c = CurrentTable.Cache;
  ReadRecordAt("t"_cp, 1);
  EXPECT_EQ(c.CacheStart, kHeader + 1);
  EXPECT_EQ(c.CacheEnd, kHeader + 1 + 50);
  for (std::uint16_t p = 2; p <= 4; ++p) ReadRecordAt("t"_cp, p);  // served from the window
  EXPECT_EQ(c.CacheStart, kHeader + 1);
  EXPECT_EQ(Value(1), "rec004");
  ReadRecordAt("t"_cp, 5);
  EXPECT_EQ(c.CacheStart, kHeader + kRecord * 4 + 1);
  ReadRecordAt("t"_cp, 4);  // descending: a reload at every record
  EXPECT_EQ(c.CacheStart, kHeader + kRecord * 3 + 1);
  EXPECT_EQ(Value(1), "rec004");

  // The last record of a file without the end mark: a window of exactly its field bytes.
  WriteFile("u.dbf", MakeDbf(kFields, Records(3), false));
  OpenTable("u"_cp);
  ReadRecordAt("u"_cp, 3);
  ReadRecordAt("u"_cp, 3);
  EXPECT_EQ(c.CacheStart, kHeader + kRecord * 2 + 1);
  EXPECT_EQ(c.CacheEnd - c.CacheStart, kRecord - 1);
  EXPECT_EQ(Value(1), "rec003");
}

// A pass that reads some fields: the same answers as a whole read, the
// picked fields filled from the window, the others left as they were; a
// record the window does not hold is read whole.
TEST_F(RecordAccessTest, APickedReadFillsThePickedFieldsOnly) {
  WriteFile("t.dbf", MakeDbf(kFields, Records(8)));
  WriteFile("t.ind", std::string("\0\0\1\0\2\0\3\0\0\0\7\0", 12));  // 1, 2, 3, none, 7
  SetRecordCacheBudget(100);  // four records and a byte
  OpenTable("t"_cp);
  const FieldPick pick{2, 0};
  ASSERT_TRUE(ReadPickedFieldsAt("t"_cp, 1, pick));  // loads the window: read whole
  EXPECT_EQ(Value(1), "rec001");
  ASSERT_TRUE(ReadPickedFieldsAt("t"_cp, 3, pick));  // from the window: NUM alone
  EXPECT_EQ(Value(1), "rec001");
  EXPECT_EQ(Value(2), "003");
  EXPECT_EQ(CurrentTable.CurrentRecordNumber, 3);
  EXPECT_FALSE(ReadPickedFieldsAt("t"_cp, 4, pick));  // no record there: the values stay
  EXPECT_EQ(Value(2), "003");
  EXPECT_EQ(CurrentTable.CurrentRecordNumber, 0);
  ASSERT_TRUE(ReadPickedFieldsAt("t"_cp, 5, pick));  // past the window: read whole
  EXPECT_EQ(Value(1), "rec007");
  EXPECT_EQ(Value(2), "007");
}

TEST_F(RecordAccessTest, WritingBackChangesOnlyWhatDiffers) {
  WriteFile("t.dbf", MakeDbf(kFields, Records(3)));
  OpenTable("t"_cp);
  ReadRecordAt("t"_cp, 2);
  // Another program changes a byte the window holds; an unchanged record
  // writes nothing, so the change survives.
  std::string outside = ReadFile("t.dbf");
  outside[kHeader + kRecord * 2 + 3] = 'Z';
  WriteFile("t.dbf", outside);
  WriteRecordAt("t"_cp, 2);
  EXPECT_EQ(ReadFile("t.dbf"), outside);

  // A short value: the bytes past its length go out too (callers pad first).
  FieldValues[1] = ShortString::FromBytes("abcdef");
  FieldValues[1].resize(2);
  WriteRecordAt("t"_cp, 2);
  std::string after = ReadFile("t.dbf");
  EXPECT_EQ(Record(after, 2), " abcdef002mc");
  EXPECT_EQ(after.size(), outside.size());
}

TEST_F(RecordAccessTest, RewritingTheLastRecordOfAFileWithoutTheMarkKeepsItsLength) {
  std::string table = MakeDbf(kFields, Records(3), false);
  WriteFile("t.dbf", table);
  OpenTable("t"_cp);
  ReadRecordAt("t"_cp, 3);
  SetValue(1, "edited");
  WriteRecordAt("t"_cp, 3);
  std::string after = ReadFile("t.dbf");
  EXPECT_EQ(after.size(), table.size());
  EXPECT_EQ(Record(after, 3), " edited003md");
  EXPECT_EQ(HeaderCount(after), 3u);
}

// How the window stands before an append.
enum class Before { kEmptyAfterOpen, kLastRecordRead, kEarlyInABigFile, kFirstOfManyRead };

struct AppendCase {
  const char* what;
  bool endMark;
  Before window;
  std::size_t budget;
};

class AppendTest : public TableTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTest, TheNewRecordFollowsTheLastAndTheCountGrows) {
  const AppendCase& c = GetParam();
  const int n = 30;
  std::string table = MakeDbf(kFields, Records(n), c.endMark);
  WriteFile("t.dbf", table);
  SetRecordCacheBudget(c.budget);
  OpenTable("t"_cp);
  if (c.window == Before::kLastRecordRead) ReadRecordAt("t"_cp, n);
  if (c.window == Before::kEarlyInABigFile) ReadRecordAt("t"_cp, 2);
  if (c.window == Before::kFirstOfManyRead) ReadRecordAt("t"_cp, 1);

  FillNew("newone", "042", "zz");
  WriteRecordAt("t"_cp, n + 1);
  std::string after = ReadFile("t.dbf");
  std::string expected = table.substr(0, kHeader + kRecord * n) + " newone042zz" + (c.endMark ? "\x1A" : "");
  PutWord(expected, 4, n + 1);
  EXPECT_EQ(after, expected);
  EXPECT_EQ(CurrentTable.LastRecordNumber, n + 1);
  EXPECT_EQ(CurrentTable.RecordCount, n + 1);
  EXPECT_EQ(CurrentTable.TableFileSize, kHeader + kRecord * (n + 1));
  const RecordCache& cache = CurrentTable.Cache;
  EXPECT_LE(cache.CacheEnd - cache.CacheStart, cache.CacheSize);
  EXPECT_LE(cache.CacheStart, kHeader + kRecord * n + 1);
  EXPECT_EQ(cache.CacheEnd, after.size());
  EXPECT_EQ(OrderWords("t.ind").back(), unsigned(n + 1));

  // A second append and a re-edit of the new record without a read in between.
  FillNew("second", "043", "yy");
  WriteRecordAt("t"_cp, n + 2);
  SetValue(1, "SECOND");
  WriteRecordAt("t"_cp, n + 2);
  FillNew("......", "...", "..");
  ReadRecordAt("t"_cp, n + 1);
  EXPECT_EQ(Value(1), "newone");
  after = ReadFile("t.dbf");
  EXPECT_EQ(HeaderCount(after), unsigned(n + 2));
  EXPECT_EQ(after.size(), kHeader + kRecord * (n + 2) + (c.endMark ? 1 : 0));
  EXPECT_EQ(Record(after, n + 2), " SECOND043yy");
  EXPECT_EQ(after.substr(1, 3), table.substr(1, 3));  // the date stays
  EXPECT_EQ(after.substr(6, 2), table.substr(6, 2));

  OpenTable("t"_cp);
  ReadRecordAt("t"_cp, n + 2);
  EXPECT_EQ(Value(1), "SECOND");
}

INSTANTIATE_TEST_SUITE_P(
    WindowStates, AppendTest,
    ::testing::Values(AppendCase{"MarkAfterOpen", true, Before::kEmptyAfterOpen, 65536},
                      AppendCase{"NoMarkAfterOpen", false, Before::kEmptyAfterOpen, 65536},
                      AppendCase{"MarkLastRead", true, Before::kLastRecordRead, 65536},
                      AppendCase{"NoMarkLastRead", false, Before::kLastRecordRead, 65536},
                      AppendCase{"MarkEarlySmallCache", true, Before::kEarlyInABigFile, 100},
                      AppendCase{"NoMarkEarlySmallCache", false, Before::kEarlyInABigFile, 100},
                      AppendCase{"MarkFileBiggerThanCache", true, Before::kEmptyAfterOpen, 200},
                      AppendCase{"NoMarkTinyCache", false, Before::kLastRecordRead, 26},
                      AppendCase{"MarkFirstReadWholeFileCached", true, Before::kFirstOfManyRead, 65536}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.what); });

TEST_F(RecordAccessTest, AppendToAFileLongerThanItsCountRaisesTheCount) {
  // Bytes after the end mark, as some tools leave them.
  std::string table = MakeDbf(kFields, Records(4)) + std::string(40, '\0');
  WriteFile("t.dbf", table);
  OpenTable("t"_cp);
  FillNew("extra1", "100", "xx");
  WriteRecordAt("t"_cp, 5);
  std::string after = ReadFile("t.dbf");
  EXPECT_EQ(HeaderCount(after), 5u);
  EXPECT_EQ(Record(after, 5), " extra1100xx");
  EXPECT_EQ(after[kHeader + kRecord * 5], '\x1A');  // the end mark follows the new record
  EXPECT_EQ(after.size(), kHeader + kRecord * 5 + 1u);  // the bytes after it were cut at the first write

  OpenTable("t"_cp);  // the record survives the next opening
  EXPECT_EQ(CurrentTable.LastRecordNumber, 5);
  ReadRecordAt("t"_cp, 5);
  EXPECT_EQ(Value(1), "extra1");
}

TEST_F(RecordAccessTest, AppendBeyondTheOrderEndLeavesEmptyPositions) {
  WriteFile("t.dbf", MakeDbf(kFields, Records(3)));
  OpenTable("t"_cp);
  FillNew("far   ", "777", "ff");
  WriteRecordAt("t"_cp, 6);
  EXPECT_EQ(OrderWords("t.ind"), (std::vector<unsigned>{0, 1, 2, 3, 0, 0, 4}));
  EXPECT_EQ(CurrentTable.RecordCount, 6);
  EXPECT_EQ(CurrentTable.LastRecordNumber, 4);
}

// An entry the program itself put in the order, beyond the file's end: the
// records between become blank, written in pieces of bounded size.
TEST_F(RecordAccessTest, ARecordNamedBeyondTheFileIsWrittenWithBlankRecordsBetween) {
  WriteFile("t.dbf", MakeDbf({{"A", 'C', 250}, {"B", 'C', 249}}, {"first"}));
  OpenTable("t"_cp);
  SetRecordNumberAt("t"_cp, 2, 300);
  SetValue(1, std::string(250, 'x'));
  SetValue(2, std::string(249, 'y'));
  WriteRecordAt("t"_cp, 2);
  std::string after = ReadFile("t.dbf");
  const std::size_t header = 32 * 3 + 1, length = 500;
  ASSERT_EQ(after.size(), header + length * 300 + 1);
  EXPECT_EQ(HeaderCount(after), 300u);
  EXPECT_EQ(after.substr(header + length, length * 298), std::string(length * 298, ' '));
  EXPECT_EQ(after.substr(header + length * 299, length), " " + std::string(250, 'x') + std::string(249, 'y'));
  EXPECT_EQ(after.back(), '\x1A');
}

TEST_F(RecordAccessTest, TheCountIsWrittenAsUnsigned16Bits) {
  struct Case {
    int records;
    unsigned char low, high;
  } cases[] = {{299, 0x2C, 0x01}, {32767, 0x00, 0x80}, {40000, 0x41, 0x9C}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    WriteFile("t.dbf", MakeDbf({{"A", 'C', 1}}, std::vector<std::string>(static_cast<std::size_t>(c.records), "a")));
    std::filesystem::remove("t.ind");
    OpenTable("t"_cp);
    SetValue(1, "b");
    WriteRecordAt("t"_cp, static_cast<std::uint16_t>(c.records + 1));
    std::string after = ReadFile("t.dbf");
    EXPECT_EQ(static_cast<unsigned char>(after[4]), c.low);
    EXPECT_EQ(static_cast<unsigned char>(after[5]), c.high);
  }
}

TEST_F(RecordAccessTest, AFullTableTakesNoMoreRecords) {
  std::string table = MakeDbf({{"A", 'C', 1}}, std::vector<std::string>(65535, "a"));
  WriteFile("t.dbf", table);
  OpenTable("t"_cp);
  std::string order = ReadFile("t.ind");
  SetValue(1, "b");
  WriteRecordAt("t"_cp, 1);  // an existing record is still written
  table[kHeader - 32 * 2 + 1 + 1] = 'b';
  WriteRecordAt("t"_cp, 65535);
  EXPECT_EQ(ReadFile("t.ind"), order);
  EXPECT_EQ(CurrentTable.LastRecordNumber, 65535);
  EXPECT_EQ(ReadFile("t.dbf").size(), table.size());
}

TEST_F(RecordAccessTest, AFileThatShrankUnderTheWindowReadsNothingStale) {
  WriteFile("t.dbf", MakeDbf(kFields, Records(6)));
  SetRecordCacheBudget(52);  // two records and two bytes
  OpenTable("t"_cp);
  ReadRecordAt("t"_cp, 1);
  std::string table = ReadFile("t.dbf");
  WriteFile("t.dbf", table.substr(0, kHeader + kRecord * 3 + 4));  // cut by another program
  ReadRecordAt("t"_cp, 5);  // a short read: the message, then work goes on
  EXPECT_EQ(Value(1), "rec001");
  EXPECT_EQ(CurrentTable.Cache.CacheEnd, CurrentTable.Cache.CacheStart);
  ReadRecordAt("t"_cp, 3);  // still whole in the shorter file
  EXPECT_EQ(Value(1), "rec003");
  EXPECT_EQ(CurrentTable.Cache.CacheEnd, kHeader + kRecord * 3 + 4);
  std::filesystem::remove("t.dbf");
  ReadRecordAt("t"_cp, 1);  // not openable: nothing changes
  EXPECT_EQ(Value(1), "rec003");
}

}  // namespace
