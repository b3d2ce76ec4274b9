#pragma once
// The installation's device map, the text file lamelio.map in the working
// directory, that binds the printer device LPT1 and the drives A: to D:.
//
//   # comment
//   LPT1 = file /dev/usb/lp0          a file or device path
//   LPT1 = command lp -d office       a print command, argv split on blanks, no shell
//   LPT1 = pdf /home/office/pdf       a PDF of each printout into that folder, named
//                                     after the file printed (f270104.txt: f270104.pdf)
//   LPT1 charset = ISO-8859-2         the printer's character set (any name iconv knows);
//                                     without it the bytes go raw, in code page 852
//   A: = /media/floppy                a drive's folder (A: to D:)
//
// The map is read on first use and again whenever its file changes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kDeviceMapFile = "lamelio.map";

struct PrinterTarget {
  enum class Kind { File, Command, Pdf } kind = Kind::Command;
  std::filesystem::path file;          // Kind::File: a file or device path; Kind::Pdf: the folder
  std::vector<std::string> command{};  // Kind::Command: argv, run without a shell
  std::string charset{};               // empty: code page 852 as it stands
  bool fromMap = false;                // false: no LPT1 line, the spooler's `lp` by default
};

// Where LPT1 goes: the map's entry, or the system's print spooler `lp`.
PrinterTarget PrinterDevice();

// The folder of drive letter A..D (either case), or nothing when unmapped.
std::optional<std::filesystem::path> DriveFolder(char letter);

// The lines of the map that were not understood, one message each
// ("lamelio.map line 3: ..."); empty when the map is sound or absent.
std::vector<std::string> DeviceMapProblems();

// Forgets what was read, so that the next call reads the map again.
void ResetDeviceMapState();
