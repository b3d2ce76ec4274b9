#pragma once
// The installation's device map, a text file in the working directory that
// binds the printer device LPT1 and the drives A: to D:.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct PrinterTarget {
  enum class Kind { File, Command } kind = Kind::Command;
  std::filesystem::path file;          // Kind::File: a file or device path
  std::vector<std::string> command{};  // Kind::Command: argv, run without a shell
};

// Where LPT1 goes: the map's entry, or the system's print spooler `lp`.
PrinterTarget PrinterDevice();

// The folder of drive letter A..D (either case), or nothing when unmapped.
std::optional<std::filesystem::path> DriveFolder(char letter);

// Tests: LPT1 goes to this target instead of the map's (nothing: the map again).
void SetPrinterDeviceForTesting(std::optional<PrinterTarget> target);

// Forgets what was read, so that the next call reads the map again.
void ResetDeviceMap();
