#include "platform/device_map.h"

// Placeholder until the map file is read: no drives, LPT1 to the spooler.
PrinterTarget PrinterDevice() { return PrinterTarget{PrinterTarget::Kind::Command, {}, {"lp"}}; }
std::optional<std::filesystem::path> DriveFolder(char) { return std::nullopt; }
void ResetDeviceMap() {}
