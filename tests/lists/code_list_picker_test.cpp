#include "lists/code_list_picker.h"

#include "picker_fixture.h"

namespace {

struct ListRow {
  int code;
  std::string name;  // UTF-8
  int deleted = 0;
};

std::string Record(const ListRow& row) {
  CodeListEntry e{static_cast<std::int16_t>(row.code), ShortString::FromBytes(cp852::FromUtf8(row.name)),
                  static_cast<std::uint8_t>(row.deleted)};
  CodeListEntryBytes b = EncodeCodeListEntry(e);
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::string ListFile(const std::vector<ListRow>& rows) {
  std::string out;
  for (const ListRow& r : rows) out += Record(r);
  return out;
}

std::vector<ListRow> Numbered(int count) {
  std::vector<ListRow> rows;
  for (int i = 1; i <= count; ++i) rows.push_back({i, "Meno" + std::to_string(i)});
  return rows;
}

CodeListEntry EntryAt(const std::string& bytes, int index) {
  CodeListEntryBytes b{};
  std::copy_n(bytes.begin() + 36 * (index - 1), 36, b.begin());
  return DecodeCodeListEntry(b);
}

class CodeListPickerTest : public PickerTest {
 protected:
  std::int16_t Pick(std::int16_t lookup, const std::string& file = "dealer", std::int16_t startLine = 0,
                    bool pickMode = false) {
    return CodeListPicker("Dealeri   "_cp, ShortString::FromBytes(file), second, name, pickMode, lookup, startLine);
  }
  // Screen columns 6.. of list row k (window row k is screen row k + 2).
  static std::string ListLine(int k) { return ScreenText(6, k + 2, 40); }

  ShortString second = "keep"_cp;
  ShortString name;
};

TEST_F(CodeListPickerTest, RecordLayout) {
  CodeListEntry e{0x0123, "Novák"_cp, 1};
  CodeListEntryBytes b = EncodeCodeListEntry(e);
  EXPECT_EQ(b[0], 0x23);
  EXPECT_EQ(b[1], 0x01);
  EXPECT_EQ(b[2], 5);
  EXPECT_EQ(b[3], 'N');
  EXPECT_EQ(b[35], 1);
  CodeListEntry back = DecodeCodeListEntry(b);
  EXPECT_EQ(back.Code, 0x0123);
  EXPECT_EQ(back.Name, "Novák"_cp);
  EXPECT_EQ(back.Deleted, 1);
}

TEST_F(CodeListPickerTest, DamagedRecordsAreReadWithinTheirRoom) {
  CodeListEntryBytes b{};
  b[0] = 0xFF, b[1] = 0x7F;  // code 32767
  b[2] = 200;                // longer than the 32-byte room
  b[35] = 7;                 // a flag that is neither 0 nor 1
  for (int i = 3; i < 35; ++i) b[static_cast<std::size_t>(i)] = 'x';
  CodeListEntry e = DecodeCodeListEntry(b);
  EXPECT_EQ(e.Code, 32767);
  EXPECT_EQ(e.Name.size(), 32u);
  EXPECT_EQ(e.Deleted, 1);
  EXPECT_EQ(EncodeCodeListEntry(e)[2], 32);
  EXPECT_EQ(EncodeCodeListEntry(e)[35], 1);
}

TEST_F(CodeListPickerTest, LookUpFindsALiveEntryWithoutAWindow) {
  WriteBytes("dealer", ListFile({{1, "Novák"}, {2, "Kováč"}, {3, "Horváth"}}));
  std::string before = Bytes("dealer");
  Screen screenBefore = ConsoleScreen();
  EXPECT_EQ(Pick(2), 2);
  EXPECT_EQ(cp852::ToUtf8(name), "Kováč");
  EXPECT_EQ(second, "keep"_cp);
  EXPECT_TRUE(ConsoleScreen().cells == screenBefore.cells);
  EXPECT_EQ(Bytes("dealer"), before);
  EXPECT_EQ(terminal().keysLeft(), 0u);
}

TEST_F(CodeListPickerTest, FileNameIgnoresLetterCase) {
  WriteBytes("DEALER", ListFile({{1, "Novák"}}));
  EXPECT_EQ(Pick(1, "dealer"), 1);
  EXPECT_EQ(cp852::ToUtf8(name), "Novák");
  EXPECT_FALSE(std::filesystem::exists("dealer") && !std::filesystem::equivalent("dealer", "DEALER"));
}

TEST_F(CodeListPickerTest, LookUpMinusOneBlanksBothTextsAndLeavesTheFileAlone) {
  EXPECT_EQ(Pick(-1), 0);
  EXPECT_EQ(second, ShortString::Repeat(80, ' '));
  EXPECT_EQ(name, ShortString::Repeat(80, ' '));
  EXPECT_FALSE(std::filesystem::exists("dealer"));
}

TEST_F(CodeListPickerTest, MarkedEntryOrCodeZeroOpensTheWindow) {
  WriteBytes("dealer", ListFile({{1, "Novák", 1}, {2, "Kováč"}}));
  PushKeys("Esc");
  EXPECT_EQ(Pick(1), 2);  // the marked entry is not listed: the cursor is on Kováč
  EXPECT_NE(ScreenRow(2).find("Dealeri    ───── Priezvisko ─────"), std::string::npos);
  EXPECT_NE(ScreenRow(23).find("ESC-Opusti ENTER-výber Pohyb šípkami"), std::string::npos);
  EXPECT_EQ(ListLine(1), "  2-Kováč                               ");
  EXPECT_EQ(cp852::ToUtf8(name.substr(0, 5)), "Kováč");
}

TEST_F(CodeListPickerTest, LookUpCodeZeroOpensTheWindowEvenBesideADamagedCodeZero) {
  WriteBytes("dealer", ListFile({{0, "Nula"}, {1, "Novák"}}));
  PushKeys("Esc");
  Pick(0);
  EXPECT_NE(ScreenRow(2).find("Dealeri    ───── Priezvisko ─────"), std::string::npos);
  EXPECT_EQ(terminal().keysLeft(), 0u);
}

TEST_F(CodeListPickerTest, FullListTakesNoThousandthEntry) {
  std::vector<ListRow> rows = Numbered(999);
  for (ListRow& r : rows) r.deleted = 1;  // every entry marked: the list shows only a new line
  WriteBytes("dealer", ListFile(rows));
  std::string before = Bytes("dealer");
  PushKeys("\"Novak\" Enter Esc");
  Pick(0);
  EXPECT_EQ(Bytes("dealer"), before);
}

TEST_F(CodeListPickerTest, NewListStartsWithEntryOne) {
  PushKeys("\"Novak\" Enter Esc");
  EXPECT_EQ(Pick(0), 2);  // the cursor went on to the next empty line
  std::string file = Bytes("dealer");
  ASSERT_EQ(file.size(), 36u);
  CodeListEntry e = EntryAt(file, 1);
  EXPECT_EQ(e.Code, 1);
  EXPECT_EQ(e.Name, PadText("Novak"_cp, 32));
  EXPECT_EQ(e.Deleted, 0);
  EXPECT_EQ(name, ShortString::Repeat(32, ' '));
  EXPECT_EQ(ListLine(1).substr(0, 9), "  1-Novak");
  EXPECT_EQ(ListLine(2).substr(0, 4), "  2-");
}

TEST_F(CodeListPickerTest, EscOnANewFileWritesNothing) {
  PushKeys("Esc");
  EXPECT_EQ(Pick(0), 1);
  EXPECT_TRUE(IsBlankText(name));
  EXPECT_EQ(Bytes("dealer"), "");
}

TEST_F(CodeListPickerTest, DownFromAnEmptyNameStays) {
  PushKeys("Down Esc");
  EXPECT_EQ(Pick(0), 1);
  EXPECT_TRUE(Shown(" Ďalej nemôžeš najprv vyplň priezvisko"));
  EXPECT_EQ(Bytes("dealer"), "");
}

TEST_F(CodeListPickerTest, DelMarksAtOnceAndAgainUnmarks) {
  WriteBytes("dealer", ListFile({{1, "Novák"}, {2, "Kováč"}, {3, "Horváth"}}));
  PushKeys("Down Del Esc");
  EXPECT_EQ(Pick(0), 2);
  EXPECT_EQ(EntryAt(Bytes("dealer"), 2).Deleted, 1);
  EXPECT_EQ(ScreenText(42, 4, 4), " DEL");
  EXPECT_TRUE(Shown(" Označený na vymazanie. "));

  PushKeys("Down Del Esc");
  EXPECT_EQ(Pick(0), 3);  // the marked entry is gone from the list: line 2 is Horváth
  EXPECT_EQ(ListLine(2).substr(0, 12), "  3-Horváth");

  PushKeys("Esc");
  Pick(0);
  PushKeys("Del Del Esc");
  WriteBytes("merac", ListFile({{1, "Novák"}}));
  Pick(0, "merac");
  EXPECT_EQ(EntryAt(Bytes("merac"), 1).Deleted, 0);
  EXPECT_TRUE(Shown(" Vymazanie zrušené. "));
}

TEST_F(CodeListPickerTest, TwentyFiveEntriesScrollOneLineAtATime) {
  WriteBytes("dealer", ListFile(Numbered(25)));
  PushKeys("Esc");
  Pick(0);
  EXPECT_EQ(ListLine(18).substr(0, 10), " 18-Meno18");
  EXPECT_EQ(ListLine(19), std::string(40, ' '));

  PushKeys("Down*18");
  PushKeys("Esc");
  EXPECT_EQ(Pick(0), 19);
  EXPECT_EQ(ListLine(19).substr(0, 10), " 19-Meno19");
  EXPECT_EQ(ListLine(1).substr(0, 9), "  1-Meno1");

  PushKeys("Down*24 Esc");
  EXPECT_EQ(Pick(0), 25);
  EXPECT_EQ(ListLine(1).substr(0, 9), "  7-Meno7");
  EXPECT_EQ(ListLine(19).substr(0, 10), " 25-Meno25");
  EXPECT_EQ(ScreenText(5, 22, 43), std::string(43, ' '));  // the frame's last inside row stays clear

  PushKeys("Down*25 Up*25 Esc");  // one past the end, then back to the first line
  EXPECT_EQ(Pick(0), 1);
  EXPECT_EQ(ListLine(1).substr(0, 9), "  1-Meno1");
  EXPECT_EQ(ListLine(19).substr(0, 10), " 19-Meno19");
  EXPECT_EQ(ScreenText(5, 22, 43), std::string(43, ' '));
  EXPECT_EQ(Bytes("dealer").size(), 25u * 36);  // the empty line was never written
}

TEST_F(CodeListPickerTest, StartLineMovesTheCursorDown) {
  WriteBytes("dealer", ListFile(Numbered(5)));
  PushKeys("Esc");
  EXPECT_EQ(Pick(0, "dealer", 4), 4);
  PushKeys("Esc");
  EXPECT_EQ(Pick(0, "dealer", 1), 1);
  PushKeys("Esc");
  EXPECT_EQ(Pick(0, "dealer", 9), 6);  // the moves end at the first empty line
}

// Enter leaves a name as it is and moves down; a letter writes a new name
// over the old one, and an entry of the file is renamed only when the
// clerk answers "A" to the question; a new entry needs none.
TEST_F(CodeListPickerTest, TypingWritesANameOverAndAsksBeforeARename) {
  struct Case {
    const char* keys;
    std::int16_t result;
    const char* second;  // entry 2 afterwards
    bool asked;
    int entries = 2;
  } cases[] = {
      {"Enter \"Horák\" Enter \"A\" Esc", 3, "Horák", true},
      {"Enter \"Horák\" Enter \"a\" Esc", 3, "Horák", true},
      {"Enter \"Horák\" Enter \"n\" Esc", 2, "Kováč", true},  // turned down: the line stays
      {"Enter \"volat vopred\" Enter Esc Esc", 2, "Kováč", true},  // Esc answers no
      {"Enter \"Horák\" Enter Down Esc", 2, "Kováč", true},     // so does an extended key, whole
      {"Enter \"Horák\" Esc Esc", 3, "Kováč", false},           // Esc in the edit keeps the name
      {"Enter \"Kováč\" Enter Esc", 3, "Kováč", false},         // the same name is no rename
      {"Enter Down \"Horák\" Enter Esc", 4, "Kováč", false, 3},  // a new entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WriteBytes("dealer", ListFile({{1, "Novák"}, {2, "Kováč"}}));
    FreshTerminal();
    PushKeys(c.keys);
    EXPECT_EQ(Pick(0), c.result);
    std::string file = Bytes("dealer");
    ASSERT_EQ(file.size(), 36u * static_cast<std::size_t>(c.entries));
    const auto nameAt = [&](int index) { return TrimRight(cp852::ToUtf8(EntryAt(file, index).Name)); };
    EXPECT_EQ(nameAt(1), "Novák");
    EXPECT_EQ(nameAt(2), c.second);
    if (c.entries == 3) {
      EXPECT_EQ(nameAt(3), "Horák");
    }
    bool asked = false;
    for (const Screen& screen : terminal().screensAtKeys())
      asked = asked || ScreenRowText(screen, 25, 1, 80).find("Zmeniť meno Kováč na ") != std::string::npos;
    EXPECT_EQ(asked, c.asked);
  }
}

// Esc in the middle of typing gives the name back as it was.
TEST_F(CodeListPickerTest, EscWhileTypingKeepsTheName) {
  WriteBytes("dealer", ListFile({{1, "Novák"}, {2, "Kováč"}}));
  PushKeys("Enter \"Bal\" Esc Esc");
  Pick(0);
  EXPECT_EQ(cp852::ToUtf8(EntryAt(Bytes("dealer"), 2).Name.substr(0, 6)), "Kováč ");
}

// A name blanked in the line editor is never kept: the stored name comes back
// on the line, Down goes on, and Esc hands back the entry with its name.
TEST_F(CodeListPickerTest, BlankedNameIsReadAgainFromTheFile) {
  const char* blankings[] = {
      "Left F1 Enter",          // F1 puts in the empty restore text
      "Left Home Del*5 Enter",  // every character deleted
      "Left F1 Up",             // the edit ended with Up
      "End Bksp*5 Down",        // Backspace from past the name
  };
  for (const char* keys : blankings) {
    SCOPED_TRACE(keys);
    WriteBytes("dealer", ListFile({{1, "Novák"}, {2, "Kováč"}}));
    std::string before = Bytes("dealer");
    PushKeys(std::string(keys) + " Esc");
    EXPECT_EQ(Pick(0), 1);
    EXPECT_EQ(cp852::ToUtf8(name.substr(0, 5)), "Novák");
    EXPECT_EQ(ListLine(1).substr(0, 10), "  1-Novák");
    EXPECT_EQ(Bytes("dealer"), before);

    PushKeys(std::string(keys) + " Down Esc");
    EXPECT_EQ(Pick(0), 2);  // Down is not refused after the blank
    EXPECT_FALSE(Shown(" Ďalej nemôžeš najprv vyplň priezvisko"));
    EXPECT_EQ(cp852::ToUtf8(name.substr(0, 5)), "Kováč");
    EXPECT_EQ(Bytes("dealer"), before);
  }
}

TEST_F(CodeListPickerTest, KeysThatDoNotStartTyping) {
  WriteBytes("dealer", ListFile({{1, "Novák"}}));
  // A digit and a box-drawing sign are ignored; Right opens the line editor
  // on the name as it is, whose edit is kept when the rename is answered "A".
  PushKeys("\"7\" \"─\" Right \"Z\" Enter \"A\" Esc");
  EXPECT_EQ(Pick(0), 1);
  EXPECT_EQ(cp852::ToUtf8(EntryAt(Bytes("dealer"), 1).Name.substr(0, 6)), "NZovák");
}

// An accented capital begins a name as "A".."z" do; the blank opens the
// name as it is, with nothing typed yet.
TEST_F(CodeListPickerTest, AccentedCapitalsAndTheBlankStartTyping) {
  WriteBytes("dealer", ListFile({{1, "Novák"}}));
  PushKeys("Down \"Čierny\" Enter Up Up Space End \"ová\" Enter \"A\" Esc");
  EXPECT_EQ(Pick(0), 2);
  std::string file = Bytes("dealer");
  ASSERT_EQ(file.size(), 72u);
  EXPECT_EQ(cp852::ToUtf8(EntryAt(file, 1).Name.substr(0, 9)), "Nováková ");
  EXPECT_EQ(cp852::ToUtf8(EntryAt(file, 2).Name.substr(0, 7)), "Čierny ");
}

TEST_F(CodeListPickerTest, DamagedFileIsReadWithoutWritingGarbage) {
  std::string damaged = ListFile({{1, "Novák"}, {4321, "Kováč"}});
  damaged[36 + 2] = static_cast<char>(250);  // name length past its room
  damaged += std::string(20, 'Z');           // a partial last record
  WriteBytes("dealer", damaged);
  PushKeys("Down Down \"Nový\" Enter Esc");
  EXPECT_EQ(Pick(0), 4);
  EXPECT_EQ(ListLine(2).substr(0, 8), "***-Kov\xC3");
  std::string file = Bytes("dealer");
  ASSERT_EQ(file.size(), 3u * 36);  // the new entry replaced the partial record
  EXPECT_EQ(EntryAt(file, 2).Name.size(), 32u);  // written back within its room
  EXPECT_EQ(EntryAt(file, 3).Code, 3);
  EXPECT_EQ(cp852::ToUtf8(EntryAt(file, 3).Name.substr(0, 4)), "Nový");
}

TEST_F(CodeListPickerTest, FileThatCannotBeOpenedGivesCodeZero) {
  std::filesystem::create_directory("dealer");
  PushKeys("\"x\"");
  EXPECT_EQ(Pick(0), 0);
  EXPECT_TRUE(IsBlankText(name));
  EXPECT_TRUE(Shown("Chyba zápisu na disk. Pracovný disk chránený proti zápisu."));
  EXPECT_EQ(terminal().keysLeft(), 1u);  // the message waits for a key without taking it
}

TEST_F(CodeListPickerTest, PickModeEnterPicksAnExistingEntry) {
  WriteBytes("dealer", ListFile({{1, "Novák"}, {2, "Kováč"}}));
  PushKeys("Down \"A\" Enter");
  EXPECT_EQ(Pick(0, "dealer", 0, true), 2);
  EXPECT_EQ(cp852::ToUtf8(EntryAt(Bytes("dealer"), 2).Name.substr(0, 5)), "Kováč");
}

}  // namespace
