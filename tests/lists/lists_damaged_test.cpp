// Damaged, truncated and very long code-list and place files: the lists open,
// keep their records and never write outside them.

#include <random>

#include "lists/code_list_picker.h"
#include "lists/place_picker.h"
#include "picker_fixture.h"

namespace {

// Writes extreme code-list and place files, opens them in the pickers with scripted keys and
// compares the files afterwards. The record builders and RandomBytes make the contents in memory,
// and the tests store them as "dealer" and "kraj". PickCode and PickRegion then run one picker
// each and leave the chosen texts in the fixture's members. The cases are a file with no index
// left, one of ten thousand entries, and random bytes cut at arbitrary lengths.
std::string CodeListRecord(int code, const std::string& name, int deleted = 0) {
  CodeListEntryBytes b = EncodeCodeListEntry(
      {static_cast<std::int16_t>(code), ShortString::FromBytes(name), static_cast<std::uint8_t>(deleted)});
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Name and area are padded to 30 characters as in real place files, and each record gets area code
// 1.
std::string PlaceRecord(int code, const std::string& name, int deleted = 0) {
  PlaceEntryBytes b = EncodePlaceEntry({static_cast<std::int16_t>(code), PadText(ShortString::FromBytes(name), 30), 1,
                                        PadText("Slovensko"_cp, 30), static_cast<std::uint8_t>(deleted)});
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::string RandomBytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

class ListsDamagedTest : public PickerTest {
 protected:
  // The keys are queued before the picker starts, since it reads them while it runs. A lookup of 0
  // opens the list; a code that is found needs no keys.
  std::int16_t PickCode(const std::string& keys, std::int16_t lookup = 0) {
    PushKeys(keys);
    return CodeListPicker("Dealeri   "_cp, "dealer"_cp, second, name, false, lookup, 0);
  }
  std::int16_t PickRegion(const std::string& keys, std::int16_t lookup = 0) {
    PushKeys(keys);
    return PlacePicker("kraj"_cp, name, area, false, lookup);
  }
  ShortString second, name, area;
};

// With every index of the file taken (32767 records) a new line has no index
// to be written at: typing there writes nothing.
TEST_F(ListsDamagedTest, AFileWithEveryIndexTakenGetsNoNewEntry) {
  std::string codes, places;
  // 32767 is the largest std::int16_t, the type of a code. The counter is an int, so it can step
  // to 32768 and end the loop without overflow.
  for (int i = 1; i <= 32767; ++i) codes += CodeListRecord(i, "x", 1), places += PlaceRecord(i, "x", 1);
  WriteBytes("dealer", codes);
  WriteBytes("kraj", places);
  PickCode("\"Novak\" Enter Esc");
  EXPECT_EQ(Bytes("dealer"), codes);
  PickRegion("\"Bratislavsky\" Enter Enter Esc");
  EXPECT_EQ(Bytes("kraj"), places);
}

// A file of 1000 records, all marked, opens on a new line whose stand-in
// index 1000 is a stored entry with another code: Del there marks nothing.
TEST_F(ListsDamagedTest, DelOnTheNewLineOfAFullFileMarksNoStoredEntry) {
  std::string codes, places;
  for (int i = 1; i <= 1000; ++i) codes += CodeListRecord(i, "x", 1), places += PlaceRecord(i, "x", 1);
  for (const char* keys : {"Del Esc", "Del Del Esc"}) {
    SCOPED_TRACE(keys);
    WriteBytes("dealer", codes);
    WriteBytes("kraj", places);
    PickCode(keys);
    EXPECT_TRUE(Bytes("dealer") == codes);  // not EXPECT_EQ: a failure would print 34 kB
    PickRegion(keys);
    EXPECT_TRUE(Bytes("kraj") == places);
  }
}

TEST_F(ListsDamagedTest, TenThousandEntriesOpenAtTheTopAndAreLookedUpByCode) {
  std::string codes, places;
  for (int i = 1; i <= 10000; ++i)
    codes += CodeListRecord(i, "Meno" + std::to_string(i)), places += PlaceRecord(i, "Kraj" + std::to_string(i));
  WriteBytes("dealer", codes);
  WriteBytes("kraj", places);
  EXPECT_EQ(PickCode("", 9999), 9999);
  // Only the first eight characters are compared, which leaves out any padding after the name.
  EXPECT_EQ(name.substr(0, 8), "Meno9999"_cp);
  EXPECT_EQ(PickRegion("", 9999), 9999);
  // Three moves down from entry 1 end on entry 4, which shows that the code list opens at its top.
  EXPECT_EQ(PickCode("Down*3 Esc"), 4);
  EXPECT_EQ(ScreenText(6, 3, 9), "  1-Meno1");
  EXPECT_EQ(Bytes("dealer"), codes);
}

TEST_F(ListsDamagedTest, RandomAndTruncatedFilesKeepTheirSize) {
  // The fixed seed gives the same files on every run, so a failing round can be repeated.
  std::mt19937 random(36);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // From 0 to 2679 bytes, mostly not whole records: 100 bytes are two code-list records and 28
    // bytes over, or one place record and 33 over.
    std::size_t size = random() % (40 * 67);
    WriteBytes("dealer", RandomBytes(random, size));
    WriteBytes("kraj", RandomBytes(random, size));
    PickCode("Down Del Down Up Esc");
    // Only the size is compared, because Del may rightly change a mark inside a record.
    EXPECT_EQ(Bytes("dealer").size(), size);
    PickRegion("Down Down Del Up Esc");
    EXPECT_EQ(Bytes("kraj").size(), size);
    EXPECT_EQ(terminal().keysLeft(), 0u);
  }
}

}  // namespace
