/*
 * Turns DOS names into paths below the working folder or a mapped drive's folder, and recognises
 * names that mean devices. ResolveDosName walks the components from left to right and matches each
 * in the folder built so far, so every match depends on those before it. Drive folders come from
 * the device map, whose own file is found through here as well.
 */
#include "files/dos_path.h"

#include <cctype>
#include <string>
#include <system_error>

#include "files/device_map.h"

namespace fs = std::filesystem;

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The entry of folder whose name matches component, preferring an exact match.
std::string MatchComponent(const fs::path& folder, const std::string& component) {
  std::error_code ec;
  if (fs::exists(folder / component, ec)) return component;
  // An empty folder means the working directory, which must be listed as ".". If the listing
  // fails, the component stays as written; if several entries differ only in case, the first one
  // listed wins.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (SameIgnoringCase(name, component)) return name;
  }
  return component;
}

}  // namespace

std::optional<fs::path> ResolveDosName(std::string_view dosName) {
  fs::path result;
  std::string_view rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    auto folder = DriveFolder(rest[0]);
    if (!folder) return std::nullopt;
    result = *folder;
    rest.remove_prefix(2);
  }
  // Without its leading separator the name stays relative, so "\X" means X in the working folder,
  // not at the system's root.
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.remove_prefix(1);

  // ".." takes back a component of the name itself; one more would leave the
  // working folder or the drive's folder.
  int depth = 0;
  bool outside = false;
  std::string component;
  auto flush = [&] {
    if (component.empty() || component == ".") {
    } else if (component == "..") {
      // Once set, this holds whatever follows: "X\..\..\Y" is refused although it ends in a plain
      // name.
      if (depth == 0) outside = true;
      else {
        result = result.parent_path();
        --depth;
      }
    } else {
      result /= MatchComponent(result, component);
      ++depth;
    }
    component.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') flush();
    else component += c;
  }
  // The last component has no separator after it to set it off.
  flush();
  if (outside) return std::nullopt;
  return result;
}

bool NameLeavesItsFolder(std::string_view dosName) {
  // ResolveDosName gives nothing for two reasons; ruling out an unmapped drive first leaves only a
  // name that leads outside.
  bool mapped = !(dosName.size() >= 2 && dosName[1] == ':' && std::isalpha(static_cast<unsigned char>(dosName[0]))) ||
                DriveFolder(dosName[0]).has_value();
  return mapped && !ResolveDosName(dosName);
}

DosDevice DosDeviceNamed(std::string_view dosName) {
  // With no separator the search gives npos, and adding 1 wraps to 0, so the whole name is kept.
  // "A:\LPT1.TXT" becomes "LPT1.TXT" here and "LPT1" on the next line.
  std::string_view last = dosName.substr(dosName.find_last_of("\\/:") + 1);
  last = last.substr(0, last.find('.'));
  static constexpr std::string_view kDevices[] = {"CON",  "PRN",  "AUX",  "CLOCK$", "COM1", "COM2",
                                                  "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
  if (SameIgnoringCase(last, "NUL")) return DosDevice::kNul;
  for (std::string_view device : kDevices)
    if (SameIgnoringCase(last, device)) return DosDevice::kOther;
  return DosDevice::kNone;
}
