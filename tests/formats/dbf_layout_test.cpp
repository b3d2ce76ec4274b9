// The dBASE III layout on its own: headers good and damaged, decoded to
// the numbers the engine works with or to the text the user is shown.

#include "formats/dbf_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Field {
  std::string name;
  char type;
  int length;
  int decimals = 0;
};

void PutWord(std::vector<std::uint8_t>& b, std::size_t at, unsigned value) {
  b[at] = static_cast<std::uint8_t>(value & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A header with its descriptors and a terminator at the end of the
// descriptors (when `terminated`), padded or cut to headerLength bytes.
std::vector<std::uint8_t> Head(const std::vector<Field>& fields, unsigned headerLength, unsigned recordLength,
                               unsigned claimed, bool terminated = true) {
  std::vector<std::uint8_t> b(std::max<std::size_t>(headerLength, 32 * (fields.size() + 1) + 1), 0);
  b[0] = 0x03;
  PutWord(b, 4, claimed & 0xFFFF);
  PutWord(b, 6, claimed >> 16);
  PutWord(b, 8, headerLength);
  PutWord(b, 10, recordLength);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::size_t at = 32 * (i + 1);
    std::copy(fields[i].name.begin(), fields[i].name.end(), b.begin() + static_cast<long>(at));
    b[at + 11] = static_cast<std::uint8_t>(fields[i].type);
    b[at + 16] = static_cast<std::uint8_t>(fields[i].length);
    b[at + 17] = static_cast<std::uint8_t>(fields[i].decimals);
  }
  if (terminated) b[32 * (fields.size() + 1)] = 0x0D;
  return b;
}

const std::vector<Field> kTwo = {{"MENO", 'C', 6}, {"SUMA", 'N', 5, 1}};

std::vector<Field> Many(int n) {
  std::vector<Field> fields;
  for (int i = 0; i < n; ++i) fields.push_back({"F" + std::to_string(i + 1), 'C', 1});
  return fields;
}

TEST(DbfLayoutTest, HeadersDecodeOrSayWhatIsWrong) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> head;
    std::uint64_t fileSize;
    std::string problem;  // empty: usable
    int fields = 0;
  } cases[] = {
      {"two fields, three records", Head(kTwo, 97, 12, 3), 97 + 36 + 1, "", 2},
      {"no records, no end mark", Head(kTwo, 97, 12, 0), 97, "", 2},
      {"a count that claims more than the file holds", Head(kTwo, 97, 12, 500), 97 + 12, "", 2},
      {"a file shorter than a header", Head(kTwo, 97, 12, 0), 31, "je kratsi ako hlavicka tabulky (32 bajtov)"},
      {"bytes cut before 32", std::vector<std::uint8_t>(20, 0), 1000, "je kratsi ako hlavicka tabulky (32 bajtov)"},
      {"a header length under 32", Head({}, 16, 1, 0), 100, "ma dlzku hlavicky 16, menej ako 32 bajtov"},
      {"a header length past the file", Head(kTwo, 97, 12, 0), 90, "ma dlzku hlavicky 97 za koncom suboru (90 bajtov)"},
      {"a count above 65535", Head(kTwo, 97, 12, 65536), 97, "ma viac ako 65535 viet"},
      // 80 / 32 = 2.5 rounds to 2: room for one descriptor, the second is not seen.
      {"a half-way length rounded down", Head(kTwo, 80, 12, 0, false), 80, "", 1},
      // 48 / 32 = 1.5 rounds to 2: the one descriptor would run past the header.
      {"a descriptor past the header's end", Head(kTwo, 48, 12, 0, false), 48, "ma popis pola 1 za koncom hlavicky"},
      {"odd header length with the terminator", Head(kTwo, 99, 12, 0), 99, "", 2},
      {"fields wider than the record", Head(kTwo, 97, 11, 0), 97, "ma polia sirky 11 bajtov vo vete dlzky 11"},
      {"80 fields", Head(Many(80), 32 * 81 + 1, 81, 0), 32 * 81 + 1, "", 80},
      {"81 fields", Head(Many(81), 32 * 82 + 1, 82, 0, false), 32 * 82 + 1, "ma viac ako 80 poli"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbf::Header header;
    auto problem = dbf::DecodeHeader(c.head, c.fileSize, header);
    EXPECT_EQ(problem.value_or(""), c.problem);
    if (!c.problem.empty()) continue;
    EXPECT_EQ(header.FieldCount, c.fields);
    EXPECT_EQ(header.Layout.headerLength, c.head[8] | (c.head[9] << 8));
    EXPECT_EQ(header.Layout.recordLength, c.head[10] | (c.head[11] << 8));
    EXPECT_EQ(header.RecordCount, c.head[4] | (c.head[5] << 8));
  }
}

TEST(DbfLayoutTest, DescriptorsAndOffsetsOfAGoodHeader) {
  dbf::Header header;
  ASSERT_FALSE(dbf::DecodeHeader(Head(kTwo, 97, 12, 3), 97 + 36 + 1, header));
  const FieldDescriptor& suma = header.Fields[2];
  EXPECT_EQ(std::string(suma.Name().view()), "SUMA");
  EXPECT_EQ(suma.Type(), 'N');
  EXPECT_EQ(suma.Length(), 5);
  EXPECT_EQ(suma.Decimals(), 1);

  EXPECT_EQ(dbf::FieldOffset(header.Fields, 1), 1u);  // after the deletion flag
  EXPECT_EQ(dbf::FieldOffset(header.Fields, 2), 7u);
  EXPECT_EQ(dbf::FieldBytes(header.Fields, 2), 11u);
  const dbf::RecordLayout layout = header.Layout;
  EXPECT_EQ(layout.RecordOffset(1), 97u);
  EXPECT_EQ(layout.FieldsOffset(3), 97u + 24 + 1);
  EXPECT_EQ(layout.RecordOffset(65536), 97u + 12u * 65535);  // no 16-bit wrap

  // What the first 12 bytes claim, before the header is checked (a restore
  // sizes an entry by it while unpacking).
  const auto head = Head(kTwo, 97, 12, 3);
  auto claimed = dbf::ClaimedLayout(std::span(head).first(12));
  ASSERT_TRUE(claimed);
  EXPECT_EQ(claimed->headerLength, 97);
  EXPECT_EQ(claimed->recordLength, 12);
  EXPECT_FALSE(dbf::ClaimedLayout(std::span(head).first(11)));
}

// How many records a file holds against what the header claims.
TEST(DbfLayoutTest, RecordsPresentAgainstTheClaimedCount) {
  const dbf::RecordLayout layout{97, 12};
  struct Case {
    std::uint64_t fileSize, claimed, present;
    bool holdsThird;
  } cases[] = {
      {97 + 36 + 1, 3, 3, true},    // whole, with the end mark
      {97 + 36, 3, 3, true},        // whole, without it
      {97 + 35, 3, 2, false},       // the last record cut short
      {97 + 36 + 1, 500, 3, true},  // a lying count
      {97 + 36 + 1, 1, 1, true},    // a count below the records there: the header wins
      {97, 3, 0, false},            // a header alone
      {40, 3, 0, false},            // less than the header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileSize);
    EXPECT_EQ(layout.RecordsIn(c.fileSize, c.claimed), c.present);
    EXPECT_EQ(layout.Holds(3, c.fileSize), c.holdsThird);
  }
  EXPECT_FALSE(layout.Holds(0, 1000));                         // record 0 is no record
  EXPECT_EQ((dbf::RecordLayout{97, 0}.RecordsIn(97, 7)), 7u);  // nothing to divide by: the claim stands
}

TEST(DbfLayoutTest, ANameEndsAtItsFirstZeroByteOrAfterElevenBytes) {
  FieldDescriptor d;
  const std::string full = "ABCDEFGHIJKLMN";
  std::copy_n(full.begin(), 11, d.bytes.begin());
  d.bytes[11] = 'C';  // the type byte follows the name
  EXPECT_EQ(std::string(d.Name().view()), "ABCDEFGHIJK");
  d.bytes[4] = 0;
  EXPECT_EQ(std::string(d.Name().view()), "ABCD");
}

}  // namespace
