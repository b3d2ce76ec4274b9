#pragma once
// Moving records between the open table's file and FieldValues, by display
// position, through the window of the record cache.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "text/short_string.h"

// Fills FieldValues with the record shown at the position. False when
// nothing was read: a position without a record, or a record the file does
// not hold whole, leaves them as they were (the previous record's values).
bool ReadRecordAt(const ShortString& name, std::uint16_t position);
// Some fields of the open table, for a pass over many records that looks at
// those alone: each one's place in the record, found once.
class FieldPick {
 public:
  // Fields from 1; 0 (a field the table lacks) is left out.
  explicit FieldPick(std::initializer_list<int> fields);
  explicit FieldPick(const std::vector<int>& fields);

 private:
  friend bool ReadPickedFieldsAt(const ShortString& name, std::uint16_t position, const FieldPick& pick);
  struct Place {
    int field;
    std::size_t offset, width;  // offset from the record's first field byte
  };
  std::vector<Place> places_;
  std::size_t fieldBytes_ = 0;  // the bytes of all the table's fields
};
// As ReadRecordAt, with the same answer, but a record in the window fills
// only the picked fields' values: the others keep what they held.
bool ReadPickedFieldsAt(const ShortString& name, std::uint16_t position, const FieldPick& pick);
// After a pass of picked reads: the values and the position are left as a
// pass reading every record whole leaves them, the values of the last
// record read (`lastRead`, 0: none) and the last position tried.
void LeaveLastRecordRead(const ShortString& name, std::uint16_t lastRead);
// Writes FieldValues as the record shown at the position, appending a new
// record when the position shows none. False when the record was not
// written (the failure has been reported, see below).
bool WriteRecordAt(const ShortString& name, std::uint16_t position);
// Whether an append can still be written (the table holds fewer than 65535
// records); when not, the reporter is told, waiting for a key.
bool TableCanTakeAnotherRecord();

// Write failures (a read-only file or folder, a full disk). The engine
// records a failed write, leaves the file as it was before it and reports
// shared_text::DiskWriteError() (the text of its cause), waiting for a
// key, to the reporter the program installs (terminal/reporter.h).
//
// Whether the latest write of the engine failed: WriteRecordAt,
// SetRecordNumberAt, FlushIndexBuffer and the steps below, or any write
// since the outermost RecordWriteRun began.
bool RecordWriteFailed();

// Makes the open table's file what its opening read (dbf::TableEnd), as the
// first write after the opening does: the header counts the records taken
// in past its count, and a torn tail after them is cut; the log says so.
// False, after the disk message, when that could not be written.
bool SettleTableEnd(const ShortString& name);

// Puts every record written in place since its last sync on disk (the
// orders, the blinds, the settings): when an order is left and when a
// function of the main menu ends, so that what the screen showed saved
// outlives a power cut. False, after the disk message, when it failed.
bool MakeWritesDurable();

// A run of many writes (numbering, rebuilding a table). While one lives, the
// first failure is shown once and every later write of the engine is
// refused without a message; callers check RecordWriteFailed() to stop.
// Runs nest; the outermost one starts with a clean slate. The table file
// written stays open from the run's first record write to its end, where
// it is closed (a close that fails counts as a failed write). The changed
// bytes of the records in the cache window are written together: when the
// window moves on, before any other write or direct read of the file, and
// at the run's end, so a caller checks RecordWriteFailed() after the run.
class RecordWriteRun {
 public:
  RecordWriteRun();
  ~RecordWriteRun();
  RecordWriteRun(const RecordWriteRun&) = delete;
  RecordWriteRun& operator=(const RecordWriteRun&) = delete;
};

// A pass over many records (a filter step, a report, the wages). While one
// lives, the table file the record cache reads its windows from stays open
// from window to window (a pass over a full table reads some 430 windows)
// as long as the file has the same name and no file may have changed behind
// the program; outside a run every window opens the file anew. Runs nest.
class RecordReadRun {
 public:
  RecordReadRun();
  ~RecordReadRun();
  RecordReadRun(const RecordReadRun&) = delete;
  RecordReadRun& operator=(const RecordReadRun&) = delete;
};

// The steps underneath. file is the table name with ".dbf"; k is the record
// number minus 1.
bool LoadRecordFields(const ShortString& file, std::uint32_t k);  // false: FieldValues untouched
// recordsBefore: for a record that is new to the file, the table's record
// count before it was added.
[[nodiscard]] bool StoreRecordFields(const ShortString& file, std::uint32_t k,
                                     std::optional<std::uint16_t> recordsBefore);
bool LoadCacheWindow(const ShortString& file, std::uint32_t offset);  // false: window unchanged
