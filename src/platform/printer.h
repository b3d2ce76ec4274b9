#pragma once
// The printer device LPT1 as this system reaches it: a file or device that
// takes each line at once, or a print command (the spooler) that gets the
// whole job when printing ends. lamelio.map says which (device_map.h).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where printed lines go. A line that is not taken may be offered again.
class PrinterChannel {
 public:
  virtual ~PrinterChannel() = default;
  // One line (without its line end); false: the printer did not take it.
  virtual bool WriteLine(std::string_view bytes) = 0;
  // Ends the job; false: it did not get through (may be called again).
  virtual bool Finish() = 0;
};

// A printer device at path: a path that is not there is a printer that is not ready.
std::unique_ptr<PrinterChannel> OpenPrinterDevice(const std::filesystem::path& path);

// An output file named in place of a device: made when missing.
std::unique_ptr<PrinterChannel> OpenPrinterOutputFile(const std::filesystem::path& path);

// A print command, run without a shell, that gets the job on its standard input.
std::unique_ptr<PrinterChannel> OpenPrintCommand(std::vector<std::string> argv);
