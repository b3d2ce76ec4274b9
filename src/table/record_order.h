#pragma once
// Record-order files (name + ".ind"): unsigned 16-bit words, low byte first.
// Word 0 is reserved; word p is the record number shown at position p, 0 for
// none. Each operation sets CurrentTable.RecordCount from the file it used.
// Reads answer from a copy of the file, read again whenever the files may
// have changed (files/file_changes.h); no file stays open. Writes put the
// whole file in place at once or change a word in place, and a failure
// is reported with the disk message (see RecordWriteFailed in record_access.h).

#include <cstdint>
#include <ctime>

#include "text/short_string.h"

// The record number at the position, 0 for none (missing file, position past
// the end). Reading an entry sets RecordCount.
std::uint16_t RecordNumberAt(const ShortString& name, std::uint16_t position);
// Stores n at the position, filling the words in between with 0; creates the
// file. False when it was not written (the failure has been reported).
bool SetRecordNumberAt(const ShortString& name, std::uint16_t position, std::uint16_t n);
// Empties the 5000 slots of CurrentTable.IndexBuffer.
void ClearIndexBuffer();
// Appends the non-zero slots, in slot order, to the order file (creating it),
// then empties the buffer. False when they were not written. The file is a
// work file (the filter's temp.ind) that its reader checks whole: it is
// not synced.
bool FlushIndexBuffer(const ShortString& name);

// Forgets the in-memory copy of the last order file read.
void ResetRecordOrderState();
