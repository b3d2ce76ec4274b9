// The shared file formats: DOS text lines, little-endian integers, the
// length-prefixed text and the fixed-record file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/dos_text_lines.h"
#include "formats/fixed_record_file.h"
#include "formats/length_prefixed_text.h"
#include "formats/little_endian.h"
#include "support/scratch_folder.h"
#include "text/cp852.h"

namespace {

// Writes text.txt but opens TEXT.TXT, so each use also checks that the name is found whatever its
// case. The call of Next that returns false must leave the line empty, so that a caller cannot
// take the last line twice.
std::vector<std::string> LinesOf(const std::string& bytes) {
  ScratchFolder folder;
  WriteFile(folder.work() / "text.txt", bytes);
  TextLineReader reader;
  EXPECT_TRUE(reader.Open("TEXT.TXT"_cp));
  std::vector<std::string> lines;
  ShortString line;
  while (reader.Next(line)) lines.push_back(line.str());
  EXPECT_TRUE(line.empty());
  return lines;
}

TEST(DosTextLines, LineEndsCtrlZAndTheLastLine) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // CR, LF and CR LF each end one line, so CR CR LF LF gives three empty lines, and a line end
  // after the last text adds none. Ctrl+Z (0x1A) ends the text wherever it stands; the literals
  // are split after it because a following c or a would be read as one more hex digit. Of 300
  // characters the first 255 are kept, and the next line is still z.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\n", {"a", ""}},
      {"\r\r\n\n", {"", "", ""}},
      {"a\r", {"a"}},
      {"a\nb\x1A"
       "c\nd\n",
       {"a", "b"}},
      {"\x1A"
       "a\n",
       {}},
      {std::string(300, 'x') + "\nz", {std::string(255, 'x'), "z"}},
  };
  for (const auto& c : cases) EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.bytes;
}

TEST(DosTextLines, ReadLineAndAtEndWalkTheSameLinesAndRewind) {
  ScratchFolder folder;
  WriteFile(folder.work() / "t.txt", "one\r\ntwo\x1A");
  TextLineReader reader;
  ASSERT_TRUE(reader.Open("t.txt"_cp));
  EXPECT_EQ(reader.ReadLine().str(), "one");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine().str(), "two");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_TRUE(reader.ReadLine().empty());
  // Rewind must also undo the end state reached above, or this read would give an empty line.
  reader.Rewind();
  EXPECT_EQ(reader.ReadLine().str(), "one");
}

TEST(DosTextLines, MissingFilesAndFoldersDoNotOpen) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.work() / "dir");
  TextLineReader reader;
  EXPECT_FALSE(reader.Open("missing.txt"_cp));
  EXPECT_FALSE(reader.Open("dir"_cp));
  // A reader that opened nothing reports the end at once, so a loop over it stops by itself.
  EXPECT_TRUE(reader.AtEnd());
  ShortString line;
  EXPECT_FALSE(reader.Next(line));
}

TEST(LittleEndian, LowByteFirstAndSignedRoundTrips) {
  std::uint8_t b[4] = {};
  EncodeInt16(-2, b);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(DecodeInt16(b), -2);
  EXPECT_EQ(DecodeUint16(b), 0xFFFE);
  EncodeInt32(-123456789, b);
  EXPECT_EQ(DecodeInt32(b), -123456789);
  EncodeUint32(0x01020304u, b);
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(b[3], 1);
  EXPECT_EQ(DecodeUint32(b), 0x01020304u);
}

TEST(LengthPrefixedText, TheLengthIsCutToTheRoom) {
  std::uint8_t b[6] = {200, 'a', 'b', 'c', 'd', 'e'};
  // The count byte claims 200 characters but the room is 5, so only the five that fit come back.
  EXPECT_EQ(DecodeStoredText(b, 5).str(), "abcde");
  b[0] = 2;
  EXPECT_EQ(DecodeStoredText(b, 5).str(), "ab");
  EncodeStoredText("xyz"_cp, 2, b);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(DecodeStoredText(b, 2).str(), "xy");
}

TEST(FixedRecordFileTest, CountsWholeRecordsAndAppendsOverAPartialOne) {
  ScratchFolder folder;
  // Seven bytes are two whole records of 3 and a stray c, which is not counted. Record 3 starts at
  // byte 6, on that c, so writing it leaves 9 bytes.
  WriteFile(folder.work() / "list.dat", "aaabbbc");
  FixedRecordFile file(3);
  ASSERT_TRUE(file.Open("LIST.DAT"_cp));
  EXPECT_EQ(file.Count(), 2);
  std::uint8_t record[3];
  file.Read(2, record);
  EXPECT_EQ(std::string(record, record + 3), "bbb");
  const std::uint8_t next[3] = {'x', 'y', 'z'};
  file.Write(3, next);
  EXPECT_EQ(file.Count(), 3);
  file.Close();
  EXPECT_EQ(ReadFile(folder.work() / "list.dat"), "aaabbbxyz");
}

TEST(FixedRecordFileTest, CreatesAMissingFileAndRefusesAFolder) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.work() / "dir.dat");
  FixedRecordFile file(4);
  EXPECT_FALSE(file.Open("dir.dat"_cp));
  ASSERT_TRUE(file.Open("new.dat"_cp));
  EXPECT_EQ(file.Count(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder.work() / "new.dat"));
}

}  // namespace
