#pragma once
// The text file of a printed report, and the header that begins each page.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/replace_file.h"
#include "text/short_string.h"

// A report's text file, bound to its DOS name. Lines end in CR LF, as the
// printer and the viewer expect. What is written is handed to the file layer
// (files/storage.h) in blocks of kBufferSize bytes; a block that does not
// reach it marks the file failed (Failed), and so do Flush and Close.
class ReportFile {
 public:
  explicit ReportFile(const ShortString& dosName) : name_(dosName) {}
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile() { Close(); }

  static constexpr std::size_t kBufferSize = 64 * 1024;

  const ShortString& name() const { return name_; }
  // Creates the file empty and leaves it open, as a work file of the run
  // (files/storage.h: never synced); false when it cannot be created.
  bool Rewrite();
  // (Re)opens the file for appending, creating it when missing; false when
  // that fails. While the file is being replaced, writing goes on where it is.
  bool Append();
  // Begins a new version of the file, written beside it: the file keeps its
  // old contents until Commit puts the new one in place whole, and for good
  // when the new one is abandoned (Close, or the end of the object).
  bool Replace();
  // False when anything written did not reach the disk; the old file stays then.
  bool Commit();

  bool IsOpen() const { return fd_ >= 0 || replacement_ != nullptr; }
  // Something written so far did not reach the operating system.
  bool Failed() const { return failed_; }
  void Write(std::string_view bytes);
  void WriteLine(std::string_view bytes = {});
  void WriteLine(const ShortString& text) { WriteLine(text.view()); }
  // Hands what was written so far to the operating system; false when
  // something written did not reach it.
  bool Flush();
  // Closes the file (abandoning a replacement not committed); false when
  // something written did not reach it.
  bool Close();

 private:
  bool Open(int flags);
  int Descriptor() const;
  bool WriteBuffer();
  bool CloseStream();
  ShortString name_;
  int fd_ = -1;  // the file itself, when it is not being replaced
  bool failed_ = false;
  std::unique_ptr<ReplaceFile> replacement_;
  std::string buffer_;
};

// Begins a page of the report: opens the file for appending unless it is
// open already, ends the
// previous page with a form feed (unless pageNumber is 0), and writes the
// header line with the title, today's date and the new page number, then an
// empty line. lineCount becomes 2. The file stays open for the caller. When
// the file cannot be opened the disk message waits for a key and nothing
// changes.
void StartReportPage(std::int16_t& pageNumber, std::int16_t& lineCount, ReportFile& reportFile,
                     const ShortString& title);
