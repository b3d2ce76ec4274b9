#pragma once
// The code lists and the place lists: files of fixed-size records without a
// header, record i (from 1) at byte offset size * (i - 1). Each operation
// opens its file, works on it and closes it again.

#include <cstddef>
#include <cstdint>

#include "platform/short_string.h"

class FixedRecordFile {
 public:
  explicit FixedRecordFile(std::size_t recordSize) : recordSize_(recordSize) {}
  ~FixedRecordFile() { Close(); }
  FixedRecordFile(const FixedRecordFile&) = delete;
  FixedRecordFile& operator=(const FixedRecordFile&) = delete;

  // Opens the file for reading and writing, creating it empty when it does
  // not exist; the name is matched without regard to letter case. False when
  // it can be neither opened nor created.
  bool Open(const ShortString& dosName);
  void Close();

  // Whole records in the file; a partial record at the end does not count
  // (the next appended record replaces it).
  int Count() const { return count_; }
  // Record index (1..Count()) into bytes; an operating-system error ends the
  // program with the run-time error report.
  void Read(int index, std::uint8_t* bytes);
  // Record index (1..Count() + 1) from bytes; Count() + 1 appends.
  void Write(int index, const std::uint8_t* bytes);

 private:
  std::size_t recordSize_;
  int fd_ = -1;
  int count_ = 0;
};

// A text of only blanks (or none) counts as empty.
bool IsBlankText(const ShortString& text);

// A ShortString stored as a length byte and `room` character bytes. The
// length is cut to the room; the bytes past it are kept as they were.
ShortString DecodeStoredText(const std::uint8_t* bytes, std::size_t room);
void EncodeStoredText(const ShortString& text, std::size_t room, std::uint8_t* bytes);

// Signed 16-bit, low byte first.
std::int16_t DecodeInt16(const std::uint8_t* bytes);
void EncodeInt16(std::int16_t value, std::uint8_t* bytes);

// A code right-aligned in 3 columns; one that does not fit shows as "***".
ShortString CodeText(std::int16_t code);
// The text cut to width and filled up with blanks.
ShortString PadText(const ShortString& text, std::size_t width);
