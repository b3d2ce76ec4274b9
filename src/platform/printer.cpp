#include "platform/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/process.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A printer reached as a file or device: each line is written at once, so a
// device that is not ready fails on the line itself. A printer device is
// only opened, never made: a path that is not there is a printer that is
// not ready. An output file named in place of a device is made when missing.
class DevicePrinter final : public PrinterChannel {
 public:
  enum class Missing { IsNotReady, IsMade };
  DevicePrinter(std::filesystem::path path, Missing missing) : path_(std::move(path)), missing_(missing) {}
  ~DevicePrinter() override { Finish(); }

  bool WriteLine(std::string_view bytes) override {
    if (fd_ < 0 && !path_.empty())
      fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | (missing_ == Missing::IsMade ? O_CREAT : 0),
                 0666);
    if (fd_ < 0) return false;
    std::string line(bytes);
    line += kLineEnd;
    std::string_view rest = line;
    while (!rest.empty()) {
      ssize_t n = write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  bool Finish() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return true;
  }

 private:
  std::filesystem::path path_;
  Missing missing_;
  int fd_ = -1;
};

// A printer reached through a print command (the spooler): the lines are
// gathered and handed to the command as one job when printing ends. A
// command that is missing or exits with an error is a printer not ready.
class CommandPrinter final : public PrinterChannel {
 public:
  explicit CommandPrinter(std::vector<std::string> argv) : argv_(std::move(argv)) {}

  bool WriteLine(std::string_view bytes) override {
    job_ += bytes;
    job_ += kLineEnd;
    return true;
  }
  bool Finish() override {
    if (done_) return true;
    ProcessResult result = RunProcess(argv_, job_);
    done_ = result.startError == 0 && result.exitCode == 0;
    return done_;
  }

 private:
  std::vector<std::string> argv_;
  std::string job_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<PrinterChannel> OpenPrinterDevice(const std::filesystem::path& path) {
  return std::make_unique<DevicePrinter>(path, DevicePrinter::Missing::IsNotReady);
}

std::unique_ptr<PrinterChannel> OpenPrinterOutputFile(const std::filesystem::path& path) {
  return std::make_unique<DevicePrinter>(path, DevicePrinter::Missing::IsMade);
}

std::unique_ptr<PrinterChannel> OpenPrintCommand(std::vector<std::string> argv) {
  return std::make_unique<CommandPrinter>(std::move(argv));
}
