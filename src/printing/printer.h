#pragma once
// The printer device LPT1 as this system reaches it: a file or device that
// takes each line at once, a print command (the spooler) that gets the
// whole job when printing ends, or a folder that gets a PDF of it. lamelio.map says which, and in which
// character set (device_map.h). A failure says why in one short line; the
// whole story (a command's full error text) goes to the program's log.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/device_map.h"
#include "text/short_string.h"

// Where printed lines go. A line that is not taken may be offered again.
class PrinterChannel {
 public:
  virtual ~PrinterChannel() = default;
  // One line (without its line end); false: the printer did not take it.
  virtual bool WriteLine(std::string_view bytes) = 0;
  // Ends the job; false: it did not get through (may be called again).
  virtual bool Finish() = 0;
  // Why the last WriteLine or Finish failed, in code page 852; empty when not known.
  virtual ShortString FailureReason() const { return {}; }
  // What the user is told once the job is through (where its PDF is); empty for paper.
  virtual ShortString Outcome() const { return {}; }
};

// The printer of the device map: its device, its print command (by default
// the spooler's `lp`) in its character set, or its folder of PDFs, which
// names each after the document printed (the file's DOS name).
std::unique_ptr<PrinterChannel> OpenPrinter(const PrinterTarget& target, const ShortString& document = {});

// An output file named in place of a device: made when missing, bytes raw.
std::unique_ptr<PrinterChannel> OpenPrinterOutputFile(const std::filesystem::path& path);

// A print command that neither reads on in its job nor ends for this long is
// stopped and counts as a printer that is not ready.
inline constexpr std::chrono::milliseconds kPrintCommandIdleLimit{30000};
void SetPrintCommandIdleLimitForTesting(std::chrono::milliseconds limit);
void ResetPrinterState();
