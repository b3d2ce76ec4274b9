/*
 * Tracks failed record writes, so that a failure is shown once and later writes can be held back.
 * Runs and single calls each count their depth, and the outermost one to begin clears both flags.
 * ReportWriteFailure then shows one message for all that is nested inside. The flags stay set
 * after the run ends, so RecordWriteFailed can still be asked then.
 */
#include "files/disk_message.h"
#include "files/storage.h"
#include "table/engine.h"
#include "table/record_access.h"
#include "terminal/reporter.h"
#include "text/cp852.h"
#include "text/shared_texts.h"

namespace {

int runDepth = 0, callDepth = 0;
bool failed = false, shown = false;

void StartAfresh() { failed = shown = false; }

}  // namespace

namespace table_engine {

WriteCall::WriteCall() {
  if (runDepth == 0 && callDepth == 0) StartAfresh();
  ++callDepth;
}
WriteCall::~WriteCall() {
  if (callDepth > 0) --callDepth;  // a reset in between leaves nothing to undo
}

void ReportWriteFailure() {
  failed = true;
  if (shown) return;
  shown = true;
  ShowDiskMessage();
}

void ShowDiskMessage() { Report(shared_text::DiskWriteError(), message_mode::kWaitKey); }

bool WritesStopped() { return runDepth > 0 && failed; }

bool WriteRunGoingOn() { return runDepth > 0; }

void ResetWriteFailures() {
  DropPendingRecords();
  if (runDepth > 0) CloseRunTableFile();  // a reset in the middle of a run keeps no file open
  runDepth = callDepth = 0;
  StartAfresh();
}

}  // namespace table_engine

bool RecordWriteFailed() { return failed; }

bool MakeWritesDurable() {
  if (storage::SyncWrittenFiles()) return true;
  table_engine::ShowDiskMessage();
  return false;
}

RecordWriteRun::RecordWriteRun() {
  if (runDepth++ == 0 && callDepth == 0) StartAfresh();
}
RecordWriteRun::~RecordWriteRun() {
  // Pending records go out while the depth is still 1, so WritesStopped can still answer true if
  // one of them fails.
  if (runDepth == 1) {
    table_engine::WritePendingRecords();
    table_engine::CloseRunTableFile();
  }
  if (runDepth > 0) --runDepth;
}
