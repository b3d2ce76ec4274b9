#include "lists/place_picker.h"

#include "picker_fixture.h"

namespace {

struct Place {
  int code;
  std::string name;  // UTF-8
  int regionCode;
  std::string region;
  int deleted = 0;
};

std::string PlaceFile(const std::vector<Place>& places) {
  std::string out;
  for (const Place& p : places) {
    PlaceEntry e{static_cast<std::int16_t>(p.code), PadText(cp852::ShortFromUtf8(p.name), 30),
                 static_cast<std::int16_t>(p.regionCode), PadText(cp852::ShortFromUtf8(p.region), 30),
                 static_cast<std::uint8_t>(p.deleted)};
    PlaceEntryBytes b = EncodePlaceEntry(e);
    out.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  return out;
}

PlaceEntry EntryAt(const std::string& bytes, int index) {
  PlaceEntryBytes b{};
  std::copy_n(bytes.begin() + 67 * (index - 1), 67, b.begin());
  return DecodePlaceEntry(b);
}

std::string Trimmed(const ShortString& text) {
  std::string s = cp852::ToUtf8(text);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

class PlacePickerTest : public PickerTest {
 protected:
  std::int16_t Pick(const char* level, std::int16_t lookup = 0) {
    return PlacePicker(ShortString::FromBytes(level), place, area, true, lookup);
  }
  // Window row k of the place list is screen row k + 2; its lines start at screen column 4.
  static std::string PlaceLine(int k) { return ScreenText(4, k + 2, 67); }

  ShortString place, area;
};

TEST_F(PlacePickerTest, RecordLayout) {
  PlaceEntry e{7, "Hlavná"_cp, 0x0203, "Žilina"_cp, 1};
  PlaceEntryBytes b = EncodePlaceEntry(e);
  EXPECT_EQ(b[0], 7);
  EXPECT_EQ(b[2], 6);
  EXPECT_EQ(b[33], 3);
  EXPECT_EQ(b[34], 2);
  EXPECT_EQ(b[35], 6);
  EXPECT_EQ(b[66], 1);
  PlaceEntry back = DecodePlaceEntry(b);
  EXPECT_EQ(back.Name, "Hlavná"_cp);
  EXPECT_EQ(back.RegionCode, 0x0203);
  EXPECT_EQ(back.Region, "Žilina"_cp);
}

TEST_F(PlacePickerTest, LookUpGivesNameAndTownWithoutAWindow) {
  WriteBytes("miesto", PlaceFile({{1, "Hlavná", 2, "Žilina"}, {2, "Mierová", 1, "Nitra", 1}}));
  Screen before = ConsoleScreen();
  EXPECT_EQ(Pick("miesto", 1), 1);
  EXPECT_EQ(Trimmed(place), "Hlavná");
  EXPECT_EQ(Trimmed(area), "Žilina");
  EXPECT_TRUE(ConsoleScreen().cells == before.cells);

  PushKeys("Esc");  // a marked entry is not found: the list opens
  EXPECT_EQ(Pick("miesto", 2), 1);
  EXPECT_NE(ScreenRow(2).find("Miesto -ulica ─────────   Jeho oblasť"), std::string::npos);
  EXPECT_EQ(PlaceLine(1).substr(0, 12), "  1-Hlavná ");
  EXPECT_EQ(PlaceLine(2), std::string(67, ' '));
}

TEST_F(PlacePickerTest, RegionGetsSlovenskoWithoutAnotherList) {
  PushKeys("\"Bratislavský\" Enter Down Enter Esc");
  EXPECT_EQ(Pick("kraj"), 1);
  std::string file = Bytes("kraj");
  ASSERT_EQ(file.size(), 67u);
  PlaceEntry e = EntryAt(file, 1);
  EXPECT_EQ(e.Code, 1);
  EXPECT_EQ(Trimmed(e.Name), "Bratislavský");
  EXPECT_EQ(e.Name.size(), 30u);
  EXPECT_EQ(e.RegionCode, 1);
  EXPECT_EQ(cp852::ToUtf8(e.Region), "Slovensko");
  EXPECT_EQ(Trimmed(area), "Slovensko");
  EXPECT_FALSE(std::filesystem::exists("mesto"));
}

// An accented capital begins a name as "A".."z" do.
TEST_F(PlacePickerTest, AnAccentedCapitalBeginsAName) {
  PushKeys("\"Žilinský\" Enter Down Enter Esc");
  EXPECT_EQ(Pick("kraj"), 1);
  EXPECT_EQ(Trimmed(EntryAt(Bytes("kraj"), 1).Name), "Žilinský");
}

// Esc in the middle of typing gives the name back as it was.
TEST_F(PlacePickerTest, EscWhileTypingKeepsTheName) {
  WriteBytes("kraj", PlaceFile({{1, "Žilinský", 1, "Slovensko"}}));
  PushKeys("\"Nitr\" Esc Esc");
  Pick("kraj");
  EXPECT_EQ(Trimmed(EntryAt(Bytes("kraj"), 1).Name), "Žilinský");
  EXPECT_EQ(Trimmed(place), "Žilinský");
}

TEST_F(PlacePickerTest, NameWithoutAreaIsNotWritten) {
  PushKeys("\"Ulica\" Enter Down Down Esc");
  EXPECT_EQ(Pick("miesto"), 1);
  EXPECT_TRUE(Shown(" Dalej nemozes najprv vypln oblas, pmiesto."));
  EXPECT_EQ(Bytes("miesto"), "");
  EXPECT_EQ(Trimmed(place), "Ulica");
}

// Moving is not writing: a line whose name is blank is never stored, not
// when an area is chosen for it, nor when an entry's name is wiped.
TEST_F(PlacePickerTest, AnEntryWithABlankNameIsNeverStored) {
  const std::string towns = PlaceFile({{1, "Nitra", 4, "Nitriansky"}});
  const std::string places = PlaceFile({{1, "Hlavná", 1, "Nitra"}, {2, "Mierová", 1, "Nitra"}});
  struct Case {
    const char* name;
    std::string file;
    const char* keys;
    const char* placeText;  // handed back, trimmed
  } cases[] = {
      {"an area for the empty line of an empty list", "", "Down Enter Esc Esc", ""},
      {"an area for the empty line after the places", places, "Down Down Down Enter Esc Esc", ""},
      {"Enter on the empty line, then an area", places, "Down Down Enter Down Enter Esc Esc", ""},
      {"a stored name wiped", places, "\"x\" Bksp Del*30 Enter Esc", "Mierová"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("mesto", towns);
    WriteBytes("miesto", c.file);
    FreshTerminal();
    PushKeys(c.keys);
    Pick("miesto");
    EXPECT_EQ(Bytes("miesto"), c.file);
    EXPECT_EQ(Trimmed(place), c.placeText);
    EXPECT_EQ(Bytes("mesto"), towns);
  }
}

TEST_F(PlacePickerTest, TownListPutsBackTheScreenItCovered) {
  WriteBytes("MESTO", PlaceFile({{1, "Nitra", 4, "Nitriansky"}, {2, "Žilina", 5, "Žilinský"}}));
  // Type a place, go to its area, open the town list (cursor on its last
  // town), go up to Nitra and leave the town list with Esc.
  PushKeys("\"Hlavná\" Enter Down Enter Up Up Esc Esc");
  const std::size_t openKey = 8, afterKey = 12;
  EXPECT_EQ(Pick("miesto"), 1);
  ASSERT_EQ(terminal().screensAtKeys().size(), 13u);

  const Screen& before = terminal().screensAtKeys()[openKey];
  const Screen& inside = terminal().screensAtKeys()[openKey + 1];
  const Screen& after = terminal().screensAtKeys()[afterKey];
  EXPECT_NE(inside.at(4, 2).ch, before.at(4, 2).ch);  // the town list was up
  // Everything but the area field of the cursor's line is as it was.
  for (int y = 2; y <= 23; ++y)
    for (int x = 2; x <= 80; ++x) {
      if (y == 3 && x >= 39 && x <= 68) continue;
      EXPECT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
    }
  std::string file = Bytes("miesto");
  ASSERT_EQ(file.size(), 67u);
  PlaceEntry e = EntryAt(file, 1);
  EXPECT_EQ(e.RegionCode, 1);  // Esc still takes the town under the cursor
  EXPECT_EQ(Trimmed(e.Region), "Nitra");
  EXPECT_EQ(Trimmed(area), "Nitra");
}

TEST_F(PlacePickerTest, WholeHierarchyFromAnEmptyInstallation) {
  // Place -> new town -> new region; Enter in a list's first column picks.
  PushKeys(
      "\"Hlavná\" Enter Down Enter "     // the place, then its area: the town list
      "\"Trnava\" Enter Down Enter "     // a new town, then its area: the region list
      "\"Trnavský\" Enter Down Enter "   // a new region; its area is Slovensko
      "Up Enter "                        // back to the region's name: Enter picks it
      "Up Enter "                        // the same in the town list
      "Up Enter");                       // and the place is picked
  EXPECT_EQ(Pick("miesto"), 1);
  EXPECT_EQ(Trimmed(EntryAt(Bytes("kraj"), 1).Region), "Slovensko");
  PlaceEntry town = EntryAt(Bytes("mesto"), 1);
  EXPECT_EQ(Trimmed(town.Name), "Trnava");
  EXPECT_EQ(town.RegionCode, 1);
  EXPECT_EQ(Trimmed(town.Region), "Trnavský");
  PlaceEntry street = EntryAt(Bytes("miesto"), 1);
  EXPECT_EQ(Trimmed(street.Name), "Hlavná");
  EXPECT_EQ(Trimmed(street.Region), "Trnava");
  EXPECT_EQ(Trimmed(place), "Hlavná");
  EXPECT_EQ(Trimmed(area), "Trnava");
  EXPECT_EQ(terminal().keysLeft(), 0u);
  EXPECT_EQ(CurrentWindow.x1, 1);  // the caller's window again
  EXPECT_EQ(CurrentWindow.x2, 80);
}

TEST_F(PlacePickerTest, ThirtyTownsScrollToAnEmptyLine) {
  std::vector<Place> towns;
  for (int i = 1; i <= 30; ++i) towns.push_back({i, "Mesto" + std::to_string(i), 1, "Kraj"});
  WriteBytes("mesto", PlaceFile(towns));
  // The town list puts back what it covered: look at the screen of its last key.
  auto text = [this](int x, int y, int width) {
    std::string cp;
    for (int c = x; c < x + width; ++c) cp += static_cast<char>(terminal().screensAtKeys().back().at(c, y).ch);
    return cp852::ToUtf8(cp);
  };
  PushKeys("Esc");
  EXPECT_EQ(Pick("mesto"), 18);  // the cursor starts on the last painted town
  EXPECT_EQ(text(6, 20, 12), " 18-Mesto18 ");
  EXPECT_EQ(text(6, 21, 12), std::string(12, ' '));

  PushKeys("Down*26 Esc");  // two moves a line: from line 18 to line 31
  EXPECT_EQ(Pick("mesto"), 31);
  EXPECT_EQ(text(6, 3, 12), " 13-Mesto13 ");
  EXPECT_EQ(text(6, 20, 12), " 30-Mesto30 ");
  EXPECT_EQ(text(6, 21, 12), " 31-        ");
  EXPECT_EQ(Bytes("mesto").size(), 30u * 67);
}

TEST_F(PlacePickerTest, DelMarksAndTheNextOpeningLeavesItOut) {
  WriteBytes("kraj", PlaceFile({{1, "Nitriansky", 1, "Slovensko"}, {2, "Žilinský", 1, "Slovensko"}}));
  PushKeys("Up Up Del Esc");
  EXPECT_EQ(Pick("kraj"), 1);
  EXPECT_EQ(EntryAt(Bytes("kraj"), 1).Deleted, 1);
  auto text = [this](int x, int y, int width) {
    std::string cp;
    for (int c = x; c < x + width; ++c) cp += static_cast<char>(terminal().screensAtKeys().back().at(c, y).ch);
    return cp852::ToUtf8(cp);
  };
  EXPECT_EQ(text(73, 3, 2), " D");
  PushKeys("Esc");
  EXPECT_EQ(Pick("kraj"), 2);
  EXPECT_EQ(text(8, 3, 12), "  2-Žilinský");
}

TEST_F(PlacePickerTest, DamagedFileIsReadWithoutWritingGarbage) {
  std::string damaged = PlaceFile({{1, "Nitra", 1, "Nitriansky"}});
  damaged[2] = static_cast<char>(255);  // name length past its room
  damaged += std::string(30, 'Q');      // a partial last record
  WriteBytes("mesto", damaged);
  PushKeys("Down \"Trenčín\" Enter Down Enter Esc Esc");  // a new town whose region list is empty
  Pick("mesto");
  std::string file = Bytes("mesto");
  EXPECT_EQ(file.size(), damaged.size());  // the new town had no area: nothing was appended
  EXPECT_EQ(static_cast<std::uint8_t>(file[2]), 30);  // the town under the cursor was written within its room
}

TEST_F(PlacePickerTest, FileThatCannotBeOpenedGivesCodeZero) {
  std::filesystem::create_directory("miesto");
  PushKeys("\"x\"");
  EXPECT_EQ(Pick("miesto"), 0);
  EXPECT_TRUE(Shown("Chyba zápisu na disk. Pracovný disk chránený proti zápisu."));
  EXPECT_TRUE(IsBlankText(place));
  EXPECT_TRUE(IsBlankText(area));
}

}  // namespace
