#pragma once
// A file of fixed-size records without a header, record i (from 1) at byte
// offset size * (i - 1): the code lists, the place lists and the blinds.
// Each user opens the file, works on it and closes it again.

#include <climits>
#include <cstddef>
#include <cstdint>

#include "text/short_string.h"

class FixedRecordFile {
 public:
  // Count() stops at maxCount; the lists number their entries with 16-bit
  // codes and so see at most 32767 records.
  explicit FixedRecordFile(std::size_t recordSize, int maxCount = 32767)
      : recordSize_(recordSize), maxCount_(maxCount) {}
  ~FixedRecordFile() { (void)Close(); }
  FixedRecordFile(const FixedRecordFile&) = delete;
  FixedRecordFile& operator=(const FixedRecordFile&) = delete;

  // Opens the file for reading and writing, creating it empty when it does
  // not exist; the name is matched without regard to letter case. False when
  // it can be neither opened nor created, or is no regular file.
  bool Open(const ShortString& dosName);
  // Syncs the records written since Open, then closes; false when they
  // may not be on disk (the failure is the file layer's latest).
  bool Close();

  // Whole records in the file; a partial record at the end does not count
  // (the next appended record replaces it).
  int Count() const { return count_; }
  // Record index (1..Count()) into bytes; an operating-system error or a
  // short read ends the program with the run-time error report.
  void Read(int index, std::uint8_t* bytes);
  // Record index (1..Count() + 1) from bytes; Count() + 1 appends.
  void Write(int index, const std::uint8_t* bytes);

 private:
  std::size_t recordSize_;
  int maxCount_;
  int fd_ = -1;
  int count_ = 0;
  bool written_ = false;
};
