#include "formats/text_line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/dos_text_lines.h"
#include "support/scratch_folder.h"

namespace {

// The lines as the line reader gives them (the file is read one byte at a
// time there, so it is an independent reading of the same rules).
std::vector<std::string> ReaderLines() {
  TextLineReader reader;
  std::vector<std::string> lines;
  if (!reader.Open(ShortString::FromBytes("text.txt"))) return lines;
  do lines.push_back(reader.ReadLine().str());
  while (!reader.AtEnd());
  return lines;
}

std::vector<std::string> IndexLines(const TextLineIndex& index, std::size_t width = 255) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < index.LineCount(); ++i) lines.push_back(index.Line(i, width).str());
  return lines;
}

// A CR or CR LF that meets the end of the 1 MB block the file is read in.
std::string AcrossTheBlock(const std::string& ending) {
  std::string text(std::size_t(1) << 20, 'a');
  text.replace(text.size() - 1, 1, ending.substr(0, 1));
  return text + ending.substr(1) + "b\r\nc";
}

TEST(TextLineIndex, FindsTheLinesTheLineReaderReads) {
  ScratchFolder dir;
  const std::vector<std::string> files = {
      "",
      "a",
      "a\r\n",
      "a\r\nb",
      "a\rb\r",
      "a\nb\n",
      "\r\n\r\n",
      "a\r\n\r\nb",
      "a\n\rb",
      "\x1a",
      "a\r\n\x1a",
      "a\r\nb\x1a\r\nc",
      "ab\x1a\x1a",
      AcrossTheBlock("\r\n"),
      AcrossTheBlock("\r"),
      AcrossTheBlock("\r\r"),
      std::string(300, 'x') + "\r\nlong",
  };
  for (const std::string& text : files) {
    SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)) + " of " + std::to_string(text.size()) + " bytes");
    WriteFile(dir.work() / "text.txt", text);
    TextLineIndex index;
    ASSERT_TRUE(index.Open(ShortString::FromBytes("text.txt"), 1000));
    EXPECT_EQ(IndexLines(index), ReaderLines());
    EXPECT_FALSE(index.Truncated());
  }
}

TEST(TextLineIndex, CutsLinesToTheWidthAndStopsAtTheLimit) {
  ScratchFolder dir;
  WriteFile(dir.work() / "text.txt", "abcdef\r\nghi\r\njkl\r\nmno");
  TextLineIndex index;
  ASSERT_TRUE(index.Open(ShortString::FromBytes("text.txt"), 2));
  EXPECT_TRUE(index.Truncated());
  EXPECT_EQ(IndexLines(index, 4), (std::vector<std::string>{"abcd", "ghi"}));
  EXPECT_EQ(index.Line(2, 4).str(), "") << "past the last line";
}

// The file is held open: removed or cut short while it is shown, it still
// gives what it can and never fails.
TEST(TextLineIndex, MissingFolderOrVanishingFile) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir.work() / "folder");
  TextLineIndex index;
  EXPECT_FALSE(index.Open(ShortString::FromBytes("missing.txt"), 10));
  EXPECT_FALSE(index.Open(ShortString::FromBytes("folder"), 10));

  WriteFile(dir.work() / "text.txt", "one\r\ntwo\r\n");
  ASSERT_TRUE(index.Open(ShortString::FromBytes("text.txt"), 10));
  std::filesystem::remove(dir.work() / "text.txt");
  EXPECT_EQ(IndexLines(index), (std::vector<std::string>{"one", "two"}));

  WriteFile(dir.work() / "text.txt", "one\r\ntwo\r\n");
  ASSERT_TRUE(index.Open(ShortString::FromBytes("text.txt"), 10));
  std::filesystem::resize_file(dir.work() / "text.txt", 2);
  EXPECT_EQ(IndexLines(index), (std::vector<std::string>{"on", ""}));
}

}  // namespace
