#pragma once
// What the parts of the table engine share beyond their public headers.

#include <cstdint>
#include <vector>

#include "text/short_string.h"

namespace table_engine {

// The table opened last and the record count its header holds on disk
// (which may claim more records than the file has; the next write corrects it).
void NoteOpenedTable(const ShortString& name, std::uint16_t headerCount);
bool IsOpenTable(const ShortString& name);
std::uint16_t HeaderCountOnDisk();
void SetHeaderCountOnDisk(std::uint16_t count);
// True the first time it is asked after the table was opened: the first
// write then checks the file's end (see WriteRecordAt).
bool FirstWriteSinceOpen();

// The words of the order file as they are now: read afresh after anything
// may have changed the files, otherwise from memory.
const std::vector<std::uint16_t>& OrderWords(const ShortString& name);
// Writes the identity order of `records` records as the order file, whole
// or not at all. When it cannot be written the same order serves from
// memory, and the disk message is shown the first time for that name.
void BuildIdentityOrder(const ShortString& name, std::uint16_t records);
// The identity order of `records` records serves from memory because
// something else has the order file's name (a folder): why, naming it, is
// reported once for that name, waiting for a key.
void KeepIdentityOrderInMemory(const ShortString& name, std::uint16_t records, const ShortString& why);

// Write failures. Every public operation that writes holds a WriteCall; a
// failure is shown once per call, or once per RecordWriteRun when a run is
// going on, after which the run's writes are refused.
class WriteCall {
 public:
  WriteCall();
  ~WriteCall();
  WriteCall(const WriteCall&) = delete;
  WriteCall& operator=(const WriteCall&) = delete;
};
void ReportWriteFailure();
bool WriteRunGoingOn();
// Closes the table file a run of writes kept open; a failure is reported.
void CloseRunTableFile();
// Writes the record bytes a run of writes left in the window (see
// record_access.cpp); false, after the disk message, when they did not
// reach the file. Dropped unwritten only by a reset.
bool WritePendingRecords();
void DropPendingRecords();
// Ends every run of reads and closes its file (a reset).
void EndReadRuns();
// The disk message itself, waiting for a key.
void ShowDiskMessage();
bool WritesStopped();
void ResetWriteFailures();

}  // namespace table_engine
