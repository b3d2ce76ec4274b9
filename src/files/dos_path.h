#pragma once
// DOS-style names: backslashes as separators, matched to existing files and
// folders without regard to letter case, relative to the working directory,
// drive letters through the device map. Nothing else touches paths.

#include <filesystem>
#include <optional>
#include <string_view>

#include "text/short_string.h"

// The path a DOS name stands for. Each component that exists under another
// letter case is taken as it is on disk; the rest are kept as written.
// Nothing when the name's drive is not mapped, and when the name leads out
// of the working folder or out of its drive's folder (..\x, A:\..\x):
// a name from outside never reaches another folder of the system.
std::optional<std::filesystem::path> ResolveDosName(std::string_view dosName);
inline std::optional<std::filesystem::path> ResolveDosName(const ShortString& dosName) {
  return ResolveDosName(dosName.view());
}

// True when the name's drive is mapped (or it has none) but the name leads
// out of its folder, so that ResolveDosName gives nothing for it.
bool NameLeavesItsFolder(std::string_view dosName);

// The DOS devices: a name whose last component, up to its first dot, is a
// device name (in any letter case, in any folder: "nul", "A:\LPT1.TXT")
// stands for that device, never for a file.
enum class DosDevice { kNone, kNul, kOther };
DosDevice DosDeviceNamed(std::string_view dosName);
