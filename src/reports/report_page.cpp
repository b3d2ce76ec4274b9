/*
 * Collects a report's text in a memory buffer and passes it on to a plain descriptor or to a
 * replacement file, with the page header built on top. Opening either way closes what was open and
 * clears the failure mark. From then on a failed block sticks: later text is dropped until the
 * next opening. A replacement takes the report's name only through Commit; closing abandons it.
 */
#include "reports/report_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "files/disk_message.h"
#include "files/dos_path.h"
#include "files/storage.h"
#include "formats/convert.h"
#include "text/cp852.h"
#include "text/shared_texts.h"
#include "ui/window.h"

namespace {
constexpr char kFormFeed = 12;
}  // namespace

bool ReportFile::Open(int flags) {
  Close();
  std::optional<std::filesystem::path> path = ResolveDosName(name_);
  if (!path) return false;
  // A file made afresh is a run's work file; one appended to is kept.
  fd_ = flags & O_TRUNC ? storage::OpenWorkFile(*path, O_WRONLY | O_CREAT | flags)
                        : storage::Open(*path, O_WRONLY | O_CREAT | flags);
  failed_ = false;
  return fd_ >= 0;
}

bool ReportFile::Rewrite() { return Open(O_TRUNC); }
// Opening again during a replacement would close it and lose the new version.
bool ReportFile::Append() { return replacement_ ? IsOpen() : Open(O_APPEND); }

bool ReportFile::Replace() {
  Close();
  std::optional<std::filesystem::path> path = ResolveDosName(name_);
  if (!path) return false;
  replacement_ = std::make_unique<ReplaceFile>(*path);
  failed_ = false;
  if (replacement_->Create()) return true;
  replacement_.reset();
  return false;
}

bool ReportFile::Commit() {
  if (!replacement_) return false;
  // The buffered rest must go out first; if any block failed, the new version is dropped by the
  // reset below.
  bool ok = WriteBuffer() && replacement_->Commit();
  replacement_.reset();
  return ok;
}

int ReportFile::Descriptor() const { return replacement_ ? replacement_->fd() : fd_; }

// What was written goes to the file layer in blocks of kBufferSize.
bool ReportFile::WriteBuffer() {
  if (!buffer_.empty() && !failed_ && !storage::WriteAll(Descriptor(), buffer_.data(), buffer_.size()))
    failed_ = true;
  buffer_.clear();
  return !failed_;
}

void ReportFile::Write(std::string_view bytes) {
  if (!IsOpen() || bytes.empty()) return;
  if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
  buffer_.append(bytes);
  // A block can exceed the limit: 65530 bytes held plus 20 more go out as one of 65550.
  if (buffer_.size() >= kBufferSize) WriteBuffer();
}

void ReportFile::WriteLine(std::string_view bytes) {
  Write(bytes);
  Write("\r\n");
}

bool ReportFile::Flush() { return WriteBuffer(); }

bool ReportFile::CloseStream() {
  WriteBuffer();
  if (fd_ >= 0 && !storage::Close(fd_)) failed_ = true;
  fd_ = -1;
  return !failed_;
}

bool ReportFile::Close() {
  // The buffer is flushed while the replacement still supplies the descriptor, so the reset comes
  // after.
  bool ok = IsOpen() ? CloseStream() : !failed_;
  replacement_.reset();
  return ok;
}

void StartReportPage(std::int16_t& pageNumber, std::int16_t& lineCount, ReportFile& reportFile,
                     const ShortString& title) {
  if (!reportFile.IsOpen() && !reportFile.Append()) {
    ShowMessage(shared_text::DiskWriteError(), message_mode::kWaitKey);
    return;
  }
  if (pageNumber != 0) reportFile.WriteLine(std::string(1, kFormFeed));
  // Counts the header and the empty line, not the form feed's line.
  lineCount = 2;
  pageNumber = static_cast<std::int16_t>(pageNumber + 1);
  // Written in pieces: the header is never cut, however long the title.
  reportFile.Write(title.view());
  reportFile.Write((" Zo dňa "_cp + TodayText(1)).view());
  reportFile.WriteLine(("           strana:"_cp + LongToText(pageNumber, 0)).view());
  reportFile.WriteLine();
}
