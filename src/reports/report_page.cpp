#include "reports/report_page.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "files/disk_message.h"
#include "files/dos_path.h"
#include "formats/convert.h"
#include "text/cp852.h"
#include "text/shared_texts.h"
#include "ui/window.h"

namespace {
constexpr char kFormFeed = 12;
}  // namespace

bool ReportFile::Open(const char* mode) {
  Close();
  std::optional<std::filesystem::path> path = ResolveDosName(name_);
  if (!path) return false;
  stream_ = std::fopen(path->c_str(), mode);
  failed_ = false;
  if (stream_ == nullptr) return false;
  GiveBuffer();
  return true;
}

// The C library takes a size only with a buffer of the caller's; without
// one it keeps the block size of the file system (4 KiB).
void ReportFile::GiveBuffer() {
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  std::setvbuf(stream_, buffer_.get(), _IOFBF, kBufferSize);
}

bool ReportFile::Rewrite() { return Open("wb"); }
bool ReportFile::Append() { return replacement_ ? IsOpen() : Open("ab"); }

bool ReportFile::Replace() {
  Close();
  std::optional<std::filesystem::path> path = ResolveDosName(name_);
  if (!path) return false;
  replacement_ = std::make_unique<ReplaceFile>(*path);
  int fd = replacement_->Create() ? dup(replacement_->fd()) : -1;
  stream_ = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (stream_ == nullptr) {
    if (fd >= 0) close(fd);
    replacement_.reset();
  }
  failed_ = false;
  if (stream_ == nullptr) return false;
  GiveBuffer();
  return true;
}

bool ReportFile::Commit() {
  if (!replacement_) return false;
  bool ok = CloseStream() && replacement_->Commit();
  replacement_.reset();
  return ok;
}

void ReportFile::Write(std::string_view bytes) {
  if (stream_ == nullptr || bytes.empty()) return;
  // The stream is the run's alone: no lock is taken for each of its lines.
  if (fwrite_unlocked(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) failed_ = true;
}

void ReportFile::WriteLine(std::string_view bytes) {
  Write(bytes);
  Write("\r\n");
}

bool ReportFile::Flush() {
  if (stream_ != nullptr && std::fflush(stream_) != 0) failed_ = true;
  return !failed_;
}

bool ReportFile::CloseStream() {
  if (stream_ == nullptr) return !failed_;
  if (std::fclose(stream_) != 0) failed_ = true;
  stream_ = nullptr;
  return !failed_;
}

bool ReportFile::Close() {
  bool ok = CloseStream();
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
  lineCount = 2;
  pageNumber = static_cast<std::int16_t>(pageNumber + 1);
  // Written in pieces: the header is never cut, however long the title.
  reportFile.Write(title.view());
  reportFile.Write((" Zo dňa "_cp + TodayText(1)).view());
  reportFile.WriteLine(("           strana:"_cp + LongToText(pageNumber, 0)).view());
  reportFile.WriteLine();
}
