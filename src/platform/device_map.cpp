#include "platform/device_map.h"

namespace {
std::optional<PrinterTarget> printerForTesting;
}  // namespace

void SetPrinterDeviceForTesting(std::optional<PrinterTarget> target) { printerForTesting = std::move(target); }

// Placeholder until the map file is read: no drives, LPT1 to the spooler.
PrinterTarget PrinterDevice() {
  if (printerForTesting) return *printerForTesting;
  return PrinterTarget{PrinterTarget::Kind::Command, {}, {"lp"}};
}
std::optional<std::filesystem::path> DriveFolder(char) { return std::nullopt; }
void ResetDeviceMap() { printerForTesting.reset(); }
