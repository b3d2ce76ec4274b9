#pragma once
// A DOS text file seen through the offsets of its lines: the file is read
// once in large blocks to find where each line starts, and a line's text is
// read again from the file when it is wanted. A line ends at CR LF, LF or CR;
// a Ctrl+Z or the physical end ends the file; an empty file is one empty
// line, and a last line without its line end still counts. So a file of
// any length costs 8 bytes a line, and no line's length matters.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/short_string.h"

class TextLineIndex {
 public:
  // What one line costs in memory.
  static constexpr std::size_t kBytesPerLine = sizeof(std::uint64_t);

  TextLineIndex() = default;
  TextLineIndex(const TextLineIndex&) = delete;
  TextLineIndex& operator=(const TextLineIndex&) = delete;
  ~TextLineIndex() { Close(); }

  // Indexes at most maxLines lines of the file; false when it is missing, a
  // folder or unreadable. The file stays open until Close, so a file removed
  // meanwhile still shows as it was.
  bool Open(const ShortString& dosName, std::size_t maxLines);
  // True when the file held more lines than maxLines.
  bool Truncated() const { return truncated_; }
  std::size_t LineCount() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  // The first `width` bytes of line `number` (from 0), without its line end.
  ShortString Line(std::size_t number, std::size_t width) const;
  void Close();

 private:
  // Finds the line starts of the whole file; false on a read error.
  bool Scan(std::size_t maxLines);

  int fd_ = -1;
  // Where each line starts, and after the last one where the file's text ends.
  std::vector<std::uint64_t> starts_;
  bool truncated_ = false;
};
