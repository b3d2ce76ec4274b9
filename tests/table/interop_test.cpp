// Tables made and read back by Debian's independent dBASE modules.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "support/table_fixture.h"
#include "table/record_access.h"
#include "table/table.h"
#include "text/cp852.h"

namespace {

const std::string kTool = std::string(LAMELIO_SOURCE_DIR) + "/tests/table/dbf_tool.py";

// Returns what the command prints on standard output, read to its end before pclose() waits for
// the exit status. A status other than 0 fails the test, but the output is still returned.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

// Takes the field's full width from its descriptor and not the value's own length, so the padding
// is compared too. Fields count from 1.
std::string Raw(int field) {
  const auto& d = CurrentTable.Descriptors[static_cast<std::size_t>(field)];
  return {reinterpret_cast<const char*>(FieldValues[static_cast<std::size_t>(field)].data()), d.Length()};
}

// Converts before padding, because the width counts CP852 bytes: "Žalúzia Okno" is 14 bytes in
// UTF-8 but 12 in CP852, so a width of 20 adds 8 blanks.
std::string Padded(const std::string& utf8, std::size_t width) {
  std::string s = cp852::FromUtf8(utf8);
  s.resize(width, ' ');
  return s;
}

enum class Variant { kAsMade, kWithoutEndMark, kZeroDates };

class InteropTest : public TableTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(InteropTest, ReadsAndAppendsTablesOfAnotherImplementation) {
  RunCommand("/usr/bin/python3 " + kTool + " make .");
  std::string table = ReadFile("people.dbf");
  ASSERT_EQ(table.back(), '\x1A');
  // Both lengths come from the file's own header, low byte first, so the offsets below do not
  // depend on how large a header the other module writes.
  std::size_t header = static_cast<unsigned char>(table[8]) | (static_cast<unsigned char>(table[9]) << 8);
  std::size_t record = static_cast<unsigned char>(table[10]) | (static_cast<unsigned char>(table[11]) << 8);
  if (GetParam() == Variant::kWithoutEndMark) table.pop_back();
  // The date of the second record: past the header, the first record, the deletion flag, the
  // 20-byte name and the 10-byte amount.
  if (GetParam() == Variant::kZeroDates) table.replace(header + record + 1 + 20 + 10, 8, "00000000");
  // Written back even when unchanged, since WriteFile also tells the engine about a file that the
  // tool made.
  WriteFile("people.dbf", table);
  std::string memo = ReadFile("people.dbt");

  OpenTable("PEOPLE"_cp);
  ASSERT_EQ(CurrentTable.FieldCount, 5);
  EXPECT_EQ(CurrentTable.RecordCount, 3);
  ReadRecordAt("people"_cp, 1);
  EXPECT_EQ(Raw(1), Padded("Žalúzia Okno", 20));
  EXPECT_EQ(Raw(2), "     12.50");
  EXPECT_EQ(Raw(3), "20240506");
  EXPECT_EQ(Raw(4), "T");
  std::string memoReference = Raw(5);
  // The memo reference starts after the flag and 20 + 10 + 8 + 1 = 39 bytes of the other fields.
  EXPECT_EQ(memoReference, table.substr(header + 1 + 39, 10));
  ReadRecordAt("people"_cp, 2);
  EXPECT_EQ(Raw(3), GetParam() == Variant::kZeroDates ? "00000000" : "        ");
  ReadRecordAt("people"_cp, 3);
  EXPECT_EQ(Raw(2), "1234567.25");

  // Edit the second record, append a fourth that copies the first one's memo reference.
  ReadRecordAt("people"_cp, 2);
  // Only the name changes; the other fields keep what the read above put in FieldValues and are
  // written back as they were.
  FieldValues[1] = ShortString::FromBytes(Padded("Dvere zmenené", 20));
  WriteRecordAt("people"_cp, 2);
  FieldValues[1] = ShortString::FromBytes(Padded("Štvrtý", 20));
  FieldValues[2] = ShortString::FromBytes("     42.00");
  FieldValues[3] = ShortString::FromBytes("20250131");
  FieldValues[4] = ShortString::FromBytes("F");
  // Both records then point to the same memo text, which is why the dump shows it twice while the
  // memo file stays the same.
  FieldValues[5] = ShortString::FromBytes(memoReference);
  WriteRecordAt("people"_cp, 4);
  EXPECT_EQ(ReadFile("people.dbt"), memo);

  // The same text is expected for every variant: a date of zeros comes out empty, just as a blank
  // one does.
  EXPECT_EQ(RunCommand("/usr/bin/python3 " + kTool + " dump people.dbf"),
            "4 4\n"
            "Žalúzia Okno|12.5|2024-05-06|True|memo text\n"
            "Dvere zmenené|3.0||False|\n"
                "Tretí|1234567.25|1999-12-31||another memo\n"
                "Štvrtý|42.0|2025-01-31|False|memo text\n");
  std::string after = ReadFile("people.dbf");
  // An append keeps the file's own style: the end mark is there afterwards only if it was there
  // before.
  EXPECT_EQ(after.back() == '\x1A', GetParam() != Variant::kWithoutEndMark);
}

INSTANTIATE_TEST_SUITE_P(Variants, InteropTest,
                         ::testing::Values(Variant::kAsMade, Variant::kWithoutEndMark, Variant::kZeroDates),
                         [](const auto& caseInfo) {
                           switch (caseInfo.param) {
                             case Variant::kAsMade: return std::string("AsMade");
                             case Variant::kWithoutEndMark: return std::string("WithoutEndMark");
                             default: return std::string("ZeroDates");
                           }
                         });

}  // namespace

namespace {

// What an append of an earlier version left when it was killed between
// its record's bytes and the header's count: a record past the count,
// blank deletion flag and NUL fields, no end mark. dbfread stops at nothing
// and fails on the NULs. No table's field holds a NUL: the record is a
// torn tail, and the next write cuts the file back to the counted records
// and the end mark.
TEST_F(TableTest, AWriteCutsARecordThatAKilledAppendLeftPastTheCount) {
  constexpr unsigned kRecords = 20000;
  std::vector<std::string> records;
  for (unsigned i = 1; i <= kRecords; ++i) records.push_back(Padded("Meno" + std::to_string(i), 10) + "    1");
  const std::string whole = MakeDbf({{"MENO", 'C', 10}, {"SUMA", 'N', 5}}, records);
  // Drops the end mark and adds one whole record of 1 + 15 bytes, while the header still counts
  // 20000.
  const std::string killed = whole.substr(0, whole.size() - 1) + " " + std::string(15, '\0');
  struct Case {
    const char* what;
    std::uint16_t position;  // written; 0: only read
    std::string lastRecordRead;
    unsigned count;
  } cases[] = {
      {"only read", 0, "", kRecords},
      {"an order changed", 7, "Meno20000|1", kRecords},
      {"an order added", kRecords + 1, "Nová|42", kRecords + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetTableState();
    WriteFile("t.dbf", killed);
    // Without an order file, opening builds one from the table, so no case depends on the order
    // the case before it left.
    std::filesystem::remove("t.ind");
    OpenTable("t"_cp);
    // The count comes from the header, although the file has room for 20001 records.
    ASSERT_EQ(CurrentTable.RecordCount, kRecords);
    if (c.position == 0) {
      ReadRecordAt("t"_cp, kRecords);
      EXPECT_EQ(ReadFile("t.dbf"), killed);  // reading writes nothing
      continue;
    }
    // Nothing was read before this write, so both fields have to be set here.
    FieldValues[1] = ShortString::FromBytes(Padded(c.position == 7 ? "Zmenená" : "Nová", 10));
    FieldValues[2] = ShortString::FromBytes("   42");
    ASSERT_TRUE(WriteRecordAt("t"_cp, c.position));
    const std::string after = ReadFile("t.dbf");
    // A header of 97 bytes, records of 1 + 10 + 5 = 16 and the end mark: 320098 bytes for 20000
    // records. With one added it is 320114, as the new record takes the place of the leftover one.
    EXPECT_EQ(after.size(), 97 + 16u * c.count + 1);
    EXPECT_EQ(after.back(), '\x1A');

    std::istringstream dump(RunCommand("/usr/bin/python3 " + kTool + " dump t.dbf"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(dump, line);) lines.push_back(line);
    // The first line holds the counts and each record has one line after it, so lines[7] is record
    // 7.
    ASSERT_EQ(lines.size(), c.count + 1);
    EXPECT_EQ(lines[0], std::to_string(c.count) + " " + std::to_string(c.count));
    // When a record was added instead, record 7 must come through untouched.
    EXPECT_EQ(lines[7], c.position == 7 ? "Zmenená|42" : "Meno7|1");
    EXPECT_EQ(lines.back(), c.lastRecordRead);
  }
}

// A header that counts fewer records than the file holds (another tool,
// a damaged header): the whole records past the count are the table's, and
// only a torn tail after them is cut, at the first write; dbfread and the
// log then agree with what the program shows.
TEST_F(TableTest, RecordsPastTheHeadersCountAreKeptAndOnlyATornTailIsCut) {
  const std::vector<std::string> names = {"Novak     ", "Kovac     ", "Horak     "};
  std::vector<std::string> records;
  for (const std::string& n : names) records.push_back(n + "    1");
  const std::string table = MakeDbf({{"MENO", 'C', 10}, {"SUMA", 'N', 5}}, records);  // 97 + 16 x 3 + mark
  auto counting = [&](char count, const std::string& tail) {
    std::string bytes = table.substr(0, table.size() - 1) + tail;
    bytes[4] = count;
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    unsigned records;  // the table's after the write
    const char* logged;
  } cases[] = {
      {"two whole records past a count of 1", counting(1, "\x1A"), 3, "2 celé vety za počtom hlavičky (1) prijaté"},
      {"one deleted past the count", counting(2, "\x1A").replace(97 + 32, 1, "*"), 3, "1 celé vety"},
      {"and then a torn one", counting(1, " Cut\x1A"), 3, "odrezaných 5 bajtov"},
      {"a flag that is neither", counting(1, "\x1A").replace(97 + 16, 1, "x"), 1, "odrezaných 33 bajtov"},
      {"a record of NULs after one taken in", counting(2, std::string(16, '\0')), 3, "odrezaných 16 bajtov"},
      {"as counted", counting(3, "\x1A"), 3, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetTableState();
    std::filesystem::remove("lamelio.log");
    WriteFile("t.dbf", c.bytes);
    std::filesystem::remove("t.ind");
    OpenTable("t"_cp);
    EXPECT_EQ(CurrentTable.RecordCount, c.records);
    EXPECT_EQ(ReadFile("t.dbf"), c.bytes);  // reading changes nothing
    ReadRecordAt("t"_cp, 1);
    FieldValues[2] = ShortString::FromBytes("    7");
    ASSERT_TRUE(WriteRecordAt("t"_cp, 1));

    const std::string after = ReadFile("t.dbf");
    EXPECT_EQ(after.size(), 97 + 16u * c.records + 1);
    EXPECT_EQ(after.back(), '\x1A');
    EXPECT_EQ(static_cast<unsigned char>(after[4]), c.records);
    std::istringstream dump(RunCommand("/usr/bin/python3 " + kTool + " dump t.dbf"));
    std::string counts;
    std::getline(dump, counts);
    const unsigned live = c.records - (std::string(c.what) == "one deleted past the count");
    EXPECT_EQ(counts, std::to_string(c.records) + " " + std::to_string(live));
    const std::string log = std::filesystem::exists("lamelio.log") ? ReadFile("lamelio.log") : "";
    if (c.logged) EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else EXPECT_EQ(log, "");
  }
}

}  // namespace
