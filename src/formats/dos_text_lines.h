#pragma once
// A DOS text file read line by line: a line ends at CR LF, LF or CR, and a
// Ctrl+Z or the physical end ends the file. A line keeps its first 255 bytes
// (the rest of a longer one is skipped), so no file, however long or
// damaged, takes more than one line's room.

#include <cstdio>

#include "text/short_string.h"

class TextLineReader {
 public:
  TextLineReader() = default;
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;
  ~TextLineReader() { Close(); }

  // False when the file is missing, is a folder or cannot be read.
  bool Open(const ShortString& dosName);
  bool IsOpen() const { return stream_ != nullptr; }
  // The next line; at the end of the file the empty text.
  ShortString ReadLine();
  // True when no line is left: the physical end or a Ctrl+Z is next.
  bool AtEnd();
  // The next line into line; false (and line empty) when none is left. A
  // last line without its line end still counts.
  bool Next(ShortString& line);
  void Rewind();
  void Close();

 private:
  std::FILE* stream_ = nullptr;
};
