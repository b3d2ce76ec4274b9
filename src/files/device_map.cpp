/*
 * Answers where LPT1 prints and which folder each drive stands for. Every query goes through
 * CurrentMap, which compares the map file's present stamp with that of the cached map and, when
 * they differ, has ReadMap build a new one line by line through ParseLine. The cache is a single
 * variable replaced whole by a reread; the public functions hand out copies, so an answer outlives
 * the map it came from.
 */
#include "files/device_map.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <fstream>
#include <string_view>

#include "files/dos_path.h"
#include "text/printer_charset.h"

namespace fs = std::filesystem;

namespace {

// What identifies one version of the map file; a change of any part rereads it.
struct FileStamp {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modifiedNs = 0;
  // Moves on even when a rewrite keeps the size and the modification time is set back.
  long long changedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// What one reading of the file gave, with the stamp it was read under. The printer starts as the
// command lp and stays so until an LPT1 line is accepted; drives holds A at index 0 to D at 3.
struct DeviceMap {
  bool loaded = false;
  FileStamp stamp;
  PrinterTarget printer{PrinterTarget::Kind::Command, {}, {"lp"}};
  std::array<std::optional<fs::path>, 4> drives{};
  std::vector<std::string> problems;
  std::size_t unnamedProblems = 0;  // past the ones named
};

// A damaged or wrong map file may hold any number of unusable lines; only so
// many of them are named.
constexpr std::size_t kMaxProblems = 20;

void NoteProblem(DeviceMap& map, int line, const std::string& what) {
  if (map.problems.size() < kMaxProblems)
    map.problems.push_back(std::string(kDeviceMapFile) + " line " + std::to_string(line) + ": " + what);
  else
    ++map.unnamedProblems;
}

DeviceMap deviceMap;

FileStamp StampOf(const fs::path& file) {
  struct stat st {};
  FileStamp stamp;
  // A missing file, or one that is no regular file, gets the default stamp. Two such stamps are
  // equal, so the absence is remembered too and the map is not rebuilt until a file appears.
  if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.present = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  stamp.changedNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return stamp;
}

// Carriage returns count as space, so a map with DOS line ends reads the same as one without.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Runs of blanks give no empty words. Quotes have no meaning here: an argument holding a blank
// always becomes two.
std::vector<std::string> SplitOnBlanks(std::string_view s) {
  std::vector<std::string> words;
  std::string word;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no promised content, so it is emptied before the next word.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The printer entry: "file PATH", "pdf FOLDER" or "command PROGRAM ARGS...".
bool ParsePrinter(std::string_view value, PrinterTarget& printer) {
  std::size_t blank = value.find_first_of(" \t");
  std::string kind = Upper(value.substr(0, blank));
  std::string_view rest = blank == std::string_view::npos ? std::string_view() : Trim(value.substr(blank));
  // A kind with nothing after it is refused before printer is touched, so an earlier LPT1 line, or
  // the default, stays in force.
  if (rest.empty()) return false;
  if (kind == "FILE" || kind == "PDF") {
    printer.kind = kind == "PDF" ? PrinterTarget::Kind::Pdf : PrinterTarget::Kind::File;
    // The rest is taken whole and in its own letter case, so a path may hold blanks; only the kind
    // was put in capitals.
    printer.file = fs::path(std::string(rest));
    // Each kind clears what the other used, so that a later LPT1 line fully replaces an earlier
    // one. The charset is left alone, which lets its line stand before or after this one.
    printer.command.clear();
    printer.fromMap = true;
    return true;
  }
  if (kind == "COMMAND") {
    printer.kind = PrinterTarget::Kind::Command;
    printer.file.clear();
    printer.command = SplitOnBlanks(rest);
    printer.fromMap = true;
    return true;
  }
  return false;
}

// One line of the map; a line it cannot use is noted and otherwise ignored.
void ParseLine(DeviceMap& map, std::string_view line, int number) {
  line = Trim(line);
  if (line.empty() || line.front() == '#') return;
  auto problem = [&](const std::string& what) { NoteProblem(map, number, what); };
  // The first equals sign divides the line, so a value may hold more of them.
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return problem("expected NAME = VALUE");
  std::string name = Upper(Trim(line.substr(0, equals)));
  std::string_view value = Trim(line.substr(equals + 1));
  // Compared word by word, so any number of blanks or tabs may stand between the two words.
  if (SplitOnBlanks(name) == std::vector<std::string>{"LPT1", "CHARSET"}) {
    if (value.empty()) return problem("LPT1 charset wants a character set name");
    // Kept all the same: printing then names the set it does not know.
    if (!PrinterCharset::Open(std::string(value)))
      problem("LPT1 charset: iconv does not know \"" + std::string(value.substr(0, 40)) + "\"");
    map.printer.charset = std::string(value);
    return;
  }
  if (name == "LPT1") {
    if (!ParsePrinter(value, map.printer))
      problem("LPT1 wants \"file PATH\", \"pdf FOLDER\" or \"command PROGRAM ARGS\"");
    return;
  }
  if (!name.empty() && name.front() >= 'A' && name.front() <= 'D' && (name.size() == 1 || name == name.substr(0, 1) + ":")) {
    if (value.empty()) return problem("drive " + name.substr(0, 1) + ": wants a folder");
    // "c: = /x" lands at index 2; a second line for the same drive replaces the first.
    map.drives[static_cast<std::size_t>(name.front() - 'A')] = fs::path(std::string(value));
    return;
  }
  problem("unknown device \"" + name.substr(0, 40) + (name.size() > 40 ? "...\"" : "\""));
}

// A map line is short; a longer one (a damaged or wrong file) is not kept whole.
constexpr std::size_t kMaxLineBytes = 4096;

// The next line into line, at most kMaxLineBytes of it; false at the end.
bool ReadMapLine(std::istream& in, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  // Tells a last line without a newline, which still counts, from the true end of the file.
  bool any = false;
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    any = true;
    if (c == '\n') return true;
    // Reading goes on to the newline even when the line is full, so the excess is not taken for a
    // new line and the line numbers in the messages stay right.
    if (line.size() < kMaxLineBytes) line += static_cast<char>(c);
    else tooLong = true;
  }
  return any;
}

DeviceMap ReadMap(const fs::path& file, const FileStamp& stamp) {
  DeviceMap map;
  // Set even when there is no file, or every query would build the map again.
  map.loaded = true;
  map.stamp = stamp;
  if (!stamp.present) return map;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  bool tooLong = false;
  for (int number = 1; ReadMapLine(in, line, tooLong); ++number) {
    if (tooLong) NoteProblem(map, number, "longer than " + std::to_string(kMaxLineBytes) + " bytes");
    else ParseLine(map, line, number);
  }
  // Added past the cap on purpose of the count: with 25 unusable lines, 20 are named and a 21st
  // message speaks of 5 more.
  if (map.unnamedProblems > 0)
    map.problems.push_back(std::string(kDeviceMapFile) + ": " + std::to_string(map.unnamedProblems) +
                           " more lines it cannot use");
  return map;
}

// The map as its file is now.
const DeviceMap& CurrentMap() {
  // The map's name must carry no drive letter: ResolveDosName would then ask DriveFolder, which
  // comes back here.
  fs::path file = ResolveDosName(kDeviceMapFile).value_or(fs::path());
  // Taken before the file is read: if the file changes during the reading, the next query sees
  // another stamp and reads it again.
  FileStamp stamp = StampOf(file);
  if (!deviceMap.loaded || !(stamp == deviceMap.stamp)) deviceMap = ReadMap(file, stamp);
  return deviceMap;
}

}  // namespace

PrinterTarget PrinterDevice() { return CurrentMap().printer; }

std::optional<fs::path> DriveFolder(char letter) {
  int upper = std::toupper(static_cast<unsigned char>(letter));
  if (upper < 'A' || upper > 'D') return std::nullopt;
  return CurrentMap().drives[static_cast<std::size_t>(upper - 'A')];
}

std::vector<std::string> DeviceMapProblems() { return CurrentMap().problems; }

// A default map is not loaded, which forces a reading even if the file's stamp is unchanged.
void ResetDeviceMapState() { deviceMap = DeviceMap(); }
