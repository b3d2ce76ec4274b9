#include "printing/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "files/program_log.h"
#include "files/storage.h"
#include "printing/pdf_printer.h"
#include "process/process.h"
#include "terminal/fatal.h"
#include "text/cp852.h"
#include "text/printer_charset.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
std::chrono::milliseconds printCommandIdleLimit = kPrintCommandIdleLimit;

// A name from the map or a message from a program, as the message line shows it.
ShortString Shown(std::string_view utf8) { return cp852::ShortFromUtf8(utf8); }

void LogFailure(const ShortString& reason, std::string_view detail) {
  AppendToProgramLog("LPT1: " + cp852::ToUtf8(reason), detail);
}

// The printer's character set between the lines and the printer; a set that
// iconv does not know fails every line.
class LineEncoder {
 public:
  explicit LineEncoder(const std::string& charset)
      : name_(charset), charset_(charset.empty() ? std::nullopt : PrinterCharset::Open(charset)) {}
  bool Usable() const { return name_.empty() || charset_.has_value(); }
  ShortString UnknownReason() const { return "neznáma znaková sada "_cp + Shown(name_); }
  std::string Encode(std::string_view bytes) {
    return charset_ ? charset_->Convert(std::string(bytes)) : std::string(bytes);
  }
  std::string EncodeLine(std::string_view bytes) { return Encode(std::string(bytes) + std::string(kLineEnd)); }

 private:
  std::string name_;
  std::optional<PrinterCharset> charset_;
};

// A printer reached as a file or device: each line is written at once, so a
// device that is not ready fails on the line itself. A printer device is
// only opened, never made: a path that is not there is a printer that is
// not ready. An output file named in place of a device is made when missing.
class DevicePrinter final : public PrinterChannel {
 public:
  enum class Missing { IsNotReady, IsMade };
  DevicePrinter(std::filesystem::path path, Missing missing, const std::string& charset)
      : path_(std::move(path)), missing_(missing), encoder_(charset) {}
  ~DevicePrinter() override { Finish(); }

  bool WriteLine(std::string_view bytes) override {
    if (!encoder_.Usable()) return Fail(encoder_.UnknownReason(), "");
    if (fd_ < 0 && !path_.empty())
      fd_ = open(path_.c_str(),
                 O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | (missing_ == Missing::IsMade ? O_CREAT : 0), 0666);
    if (fd_ < 0) {
      bool absent = errno == ENOENT || errno == ENXIO || errno == ENODEV;
      return Fail((absent ? "chýba "_cp : "nedá sa otvoriť "_cp) + Shown(path_.string()), std::strerror(errno));
    }
    std::string line = encoder_.EncodeLine(bytes);
    if (!storage::WriteAll(fd_, line.data(), line.size()))
      return Fail("nedá sa zapísať do "_cp + Shown(path_.string()), std::strerror(errno));
    return true;
  }
  // A file in place of the device reports a late write error (NFS, a full
  // disk) only when closed: then the print did not succeed, and no retry
  // can make it so.
  bool Finish() override {
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && !storage::Close(fd)) lateError_ = errno;
    if (lateError_ == 0) return true;
    return Fail("nedá sa zapísať do "_cp + Shown(path_.string()), std::strerror(lateError_));
  }
  ShortString FailureReason() const override { return reason_; }

 private:
  bool Fail(const ShortString& reason, std::string_view detail) {
    reason_ = reason;
    LogFailure(reason, path_.string() + (detail.empty() ? "" : ": ") + std::string(detail));
    return false;
  }

  std::filesystem::path path_;
  Missing missing_;
  LineEncoder encoder_;
  int fd_ = -1;
  int lateError_ = 0;
  ShortString reason_;
};

// A file of the program's own that nobody else sees (no name), closed with it.
struct AnonymousFile {
  std::FILE* file = std::tmpfile();
  // Only the child it is handed to gets it, as its standard input or output.
  AnonymousFile() {
    if (file != nullptr) fcntl(fileno(file), F_SETFD, FD_CLOEXEC);
  }
  AnonymousFile(const AnonymousFile&) = delete;
  AnonymousFile& operator=(const AnonymousFile&) = delete;
  ~AnonymousFile() {
    if (file != nullptr) std::fclose(file);
  }
  int fd() const { return fileno(file); }
  // What the file holds, at most limit bytes of it.
  std::string Contents(std::size_t limit) const {
    std::string text(limit, '\0');
    ssize_t n = pread(fd(), text.data(), limit, 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
  }
};

// The first line of a program's output with text on it, without control bytes.
std::string FirstTextLine(std::string_view output) {
  while (!output.empty()) {
    std::size_t end = output.find_first_of("\r\n");
    std::string line;
    for (char c : output.substr(0, end))
      if (static_cast<unsigned char>(c) >= 32 || c == '\t') line += c == '\t' ? ' ' : c;
    if (line.find_first_not_of(' ') != std::string::npos) return line.substr(line.find_first_not_of(' '));
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return {};
}

bool IsCupsClient(const std::string& program) {
  std::string name = std::filesystem::path(program).filename().string();
  return name == "lp" || name == "lpr";
}

// Asks the CUPS client whether its scheduler answers (in its own words, read in the C locale).
bool CupsSchedulerDown() {
  AnonymousFile output;
  int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (output.file == nullptr || input < 0) {
    if (input >= 0) close(input);
    return false;
  }
  ProcessResult r = RunProcessOnFiles({"lpstat", "-r"}, input, output.fd(), printCommandIdleLimit, {"LC_ALL=C"});
  close(input);
  return r.startError == 0 && !r.timedOut && output.Contents(4096).find("not running") != std::string::npos;
}

// A line as a spooler's text filter should get it: the blanks that pad it
// to its width, and those before a form feed, make no print but would wrap
// a line past the sheet's width.
std::string WithoutPaddingBlanks(std::string_view line) {
  std::string out;
  std::size_t blanks = 0;
  for (char c : line) {
    if (c == ' ') {
      ++blanks;
      continue;
    }
    if (c != '\f') out.append(blanks, ' ');
    blanks = 0;
    out += c;
  }
  return out;
}

// A printer reached through a print command (the spooler): the lines are
// gathered in an unnamed file and handed to the command as one job when
// printing ends, so a long report takes no memory. A command that is missing,
// hangs or exits with an error is a printer not ready. Each line goes without
// its padding blanks, and its line end only once another line follows or the
// job ends on text: after the closing form feed it would open an empty sheet.
class CommandPrinter final : public PrinterChannel {
 public:
  CommandPrinter(std::vector<std::string> argv, const std::string& charset, bool fromMap)
      : argv_(std::move(argv)), encoder_(charset), fromMap_(fromMap) {}

  bool WriteLine(std::string_view bytes) override {
    if (!encoder_.Usable()) return Fail(encoder_.UnknownReason(), "");
    if (job_.file == nullptr) return Fail("nedá sa zapísať dočasný súbor tlače"_cp, std::strerror(errno));
    const std::string line = WithoutPaddingBlanks(bytes);
    if (!Append(pendingLineEnd_ + encoder_.Encode(line)))
      return Fail("nedá sa zapísať dočasný súbor tlače"_cp, std::strerror(errno));
    pendingLineEnd_ = encoder_.Encode(kLineEnd);
    endsOnFormFeed_ = line.ends_with('\f');
    return true;
  }

  bool Finish() override {
    if (done_) return true;
    if (job_.file == nullptr || (!endsOnFormFeed_ && !Append(pendingLineEnd_)) || std::fflush(job_.file) != 0)
      return Fail("nedá sa zapísať dočasný súbor tlače"_cp, "");
    pendingLineEnd_.clear();
    AnonymousFile output;
    if (output.file == nullptr) return Fail("nedá sa zapísať dočasný súbor tlače"_cp, "");
    lseek(job_.fd(), 0, SEEK_SET);
    ProcessResult result = RunProcessOnFiles(argv_, job_.fd(), output.fd(), printCommandIdleLimit);
    done_ = result.startError == 0 && !result.timedOut && result.exitCode == 0;
    if (done_) return true;
    const std::string text = output.Contents(std::size_t(64) << 10);
    return Fail(ReasonOf(result, text), Detail(result, text));
  }
  ShortString FailureReason() const override { return reason_; }

 private:
  ShortString ReasonOf(const ProcessResult& result, const std::string& output) const {
    const ShortString name = Shown(argv_.empty() ? std::string() : std::filesystem::path(argv_[0]).filename().string());
    if (!fromMap_) return "v lamelio.map chýba riadok LPT1"_cp;
    if (result.startError == dos_error::kFileNotFound) return "nenájdený príkaz "_cp + name;
    if (result.startError != 0) return "príkaz "_cp + name + " sa nedá spustiť"_cp;
    if (result.timedOut) return "príkaz "_cp + name + " neodpovedá"_cp;
    if (IsCupsClient(argv_[0]) && CupsSchedulerDown()) return "nebeží tlačový systém (CUPS)"_cp;
    std::string line = FirstTextLine(output);
    if (!line.empty()) return Shown(line);
    return "príkaz "_cp + name + " skončil s chybou "_cp + Shown(std::to_string(result.exitCode));
  }
  std::string Detail(const ProcessResult& result, const std::string& output) const {
    std::string commandLine;
    for (const std::string& a : argv_) commandLine += (commandLine.empty() ? "" : " ") + a;
    std::string detail = "command: " + commandLine + "\n";
    if (result.startError != 0) detail += "could not be started: DOS error " + std::to_string(result.startError) + "\n";
    else if (result.timedOut)
      detail += "stopped after " + std::to_string(printCommandIdleLimit.count()) + " ms without progress\n";
    else detail += "exit code " + std::to_string(result.exitCode) + "\n";
    return detail + output;
  }
  bool Fail(const ShortString& reason, std::string_view detail) {
    reason_ = reason;
    LogFailure(reason, detail);
    return false;
  }
  bool Append(std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), job_.file) == bytes.size(); }

  std::vector<std::string> argv_;
  LineEncoder encoder_;
  bool fromMap_;
  AnonymousFile job_;
  std::string pendingLineEnd_;  // the line end of the line last written, held back
  bool endsOnFormFeed_ = false;
  bool done_ = false;
  ShortString reason_;
};

}  // namespace

std::unique_ptr<PrinterChannel> OpenPrinter(const PrinterTarget& target, const ShortString& document) {
  if (target.kind == PrinterTarget::Kind::Pdf) return OpenPdfPrinter(target.file, document);
  if (target.kind == PrinterTarget::Kind::File)
    return std::make_unique<DevicePrinter>(target.file, DevicePrinter::Missing::IsNotReady, target.charset);
  return std::make_unique<CommandPrinter>(target.command, target.charset, target.fromMap);
}

std::unique_ptr<PrinterChannel> OpenPrinterOutputFile(const std::filesystem::path& path) {
  return std::make_unique<DevicePrinter>(path, DevicePrinter::Missing::IsMade, std::string());
}

void SetPrintCommandIdleLimitForTesting(std::chrono::milliseconds limit) { printCommandIdleLimit = limit; }

void ResetPrinterState() { printCommandIdleLimit = kPrintCommandIdleLimit; }
