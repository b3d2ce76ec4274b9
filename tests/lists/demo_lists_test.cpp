// The code lists and place files of the demo installation, built by
// tools/demo/codelists.py, as the pickers read them.
#include <gtest/gtest.h>

#include "lists/place_picker.h"
#include "picker_fixture.h"
#include "process/process.h"

namespace {

// Names are stored padded with blanks in code page 852; this makes them comparable with the UTF-8
// literals here.
std::string Trimmed(const ShortString& text) { return TrimRight(cp852::ToUtf8(text)); }

// Builds the demo files anew for each test by running the Python script into the scratch folder,
// so the script and the record layouts are checked against each other.
class DemoListsTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    ProcessResult made = RunProcess({"/usr/bin/python3", std::string(LAMELIO_SOURCE_DIR) + "/tools/demo/codelists.py",
                                     std::string(LAMELIO_SOURCE_DIR) + "/data", scratch.work().string()});
    // A failed start and a failing script are told apart; either one skips the test body.
    ASSERT_EQ(made.startError, 0);
    ASSERT_EQ(made.exitCode, 0);
  }
  // Returns the records in file order. A partial last record fails the check and is left out. An
  // empty file passes with no entries, so callers check the counts.
  std::vector<PlaceEntry> Entries(const std::string& file) {
    std::string bytes = ReadFile(file);
    EXPECT_EQ(bytes.size() % kPlaceEntrySize, 0u);
    std::vector<PlaceEntry> out;
    for (std::size_t at = 0; at + kPlaceEntrySize <= bytes.size(); at += kPlaceEntrySize) {
      PlaceEntryBytes b;
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kPlaceEntrySize, b.begin());
      out.push_back(DecodePlaceEntry(b));
    }
    return out;
  }
};

TEST_F(DemoListsTest, CodeListsHoldTheirPeopleByCode) {
  struct Case {
    const char* file;
    int code;
    const char* name;
  };
  const Case cases[] = {{"dealer", 1, "Novák"}, {"dealer", 3, "Horváth"}, {"merac", 2, "Tóth"},
                        {"montaz", 3, "Šimko"}};
  // A look-up by the code of a live entry returns that code and fills in the name without opening
  // a window.
  for (const Case& c : cases) {
    ShortString second, name;
    EXPECT_EQ(CodeListPicker("Dealeri   "_cp, ShortString::FromBytes(c.file), second, name, false,
                             static_cast<std::int16_t>(c.code), 0),
              c.code);
    EXPECT_EQ(Trimmed(name), c.name) << c.file;
    EXPECT_EQ(name.size(), 32u);
  }
  EXPECT_EQ(ReadFile("dealer").size(), 3u * 36);
  EXPECT_EQ(terminal().screensAtKeys().size(), 0u);  // no window was needed
}

TEST_F(DemoListsTest, PlacesBelongToTheirTownsAndTownsToTheirRegions) {
  std::vector<PlaceEntry> regions = Entries("kraj"), towns = Entries("mesto"), streets = Entries("miesto");
  ASSERT_EQ(regions.size(), 8u);
  EXPECT_GE(towns.size(), 12u);
  EXPECT_GE(streets.size(), 3u);
  for (std::size_t i = 0; i < regions.size(); ++i) {
    EXPECT_EQ(regions[i].Code, static_cast<int>(i) + 1);
    EXPECT_EQ(regions[i].RegionCode, 1);
    EXPECT_EQ(cp852::ToUtf8(regions[i].Region), "Slovensko");
  }
  // A code is the entry's position counted from 1, and RegionCode is such a position in the level
  // above: 8 means upper[7], whose name must be repeated in Region. The two range checks leave the
  // lambda before a bad code is used as an index.
  auto check = [](const std::vector<PlaceEntry>& lower, const std::vector<PlaceEntry>& upper) {
    for (std::size_t i = 0; i < lower.size(); ++i) {
      const PlaceEntry& e = lower[i];
      EXPECT_EQ(e.Code, static_cast<int>(i) + 1);
      EXPECT_EQ(e.Name.size(), 30u);
      ASSERT_GE(e.RegionCode, 1);
      ASSERT_LE(e.RegionCode, static_cast<int>(upper.size()));
      EXPECT_EQ(e.Region, upper[static_cast<std::size_t>(e.RegionCode - 1)].Name) << Trimmed(e.Name);
    }
  };
  check(towns, regions);
  check(streets, towns);

  ShortString place, area;
  EXPECT_EQ(PlacePicker("mesto"_cp, place, area, true, 8), 8);
  EXPECT_EQ(Trimmed(place), "Žilina");
  EXPECT_EQ(Trimmed(area), "Žilinský");
}

}  // namespace
