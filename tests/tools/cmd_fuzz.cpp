// libFuzzer target: arbitrary bytes as the interpreter's command line, carried
// out on a small folder of files (an archive among them) laid anew for every
// input. After each line no hidden temporary of a copy may be left behind:
// no file named as this process names its temporaries (".lamelio-cmd-PID-N")
// that the line did not name itself (MD and COPY may make such names).
//
// The commands really run (del, copy, md), so a line is carried out only when
// none of its names can leave the folder: lines with "..", with a name that
// starts at the root, or with a drive other than A: (a folder inside) are
// skipped. The folder holds no links, and no command makes one.

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "lamelio-cmd.h"
#include "files/device_map.h"

namespace fs = std::filesystem;

namespace {

fs::path sandbox;  // the folder the commands work in

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An archive and its self-extracting form, made once by the interpreter
// itself and laid again for every input.
void LayArchives() {
  static std::string zip, exe;
  if (zip.empty()) {
    RunCommandLine("pkzip archiv a.txt zostavy\\z261224.txt >nul");
    RunCommandLine("zip2exe archiv >nul");
    zip = ReadAll(sandbox / "archiv.zip");
    exe = ReadAll(sandbox / "archiv.exe");
    return;
  }
  Write(sandbox / "archiv.zip", zip);
  Write(sandbox / "archiv.exe", exe);
}

void LayFolder() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(sandbox, ec)) fs::remove_all(entry.path(), ec);
  Write(sandbox / "a.txt", "alpha\r\n");
  Write(sandbox / "B.TXT", std::string(70000, 'b'));
  Write(sandbox / "empty.ind", "");
  fs::create_directory(sandbox / "zostavy");
  Write(sandbox / "zostavy" / "z261224.txt", "report\f");
  fs::create_directory(sandbox / "floppy");
  Write(sandbox / kDeviceMapFile, "A: = " + (sandbox / "floppy").string() + "\nbroken line\n");
  LayArchives();
}

// True when every name of the line stays inside the folder.
bool StaysInside(std::string_view line) {
  if (line.find("..") != std::string_view::npos) return false;
  char before = ' ';
  for (char c : line) {
    bool wordStart = before == ' ' || before == '\t' || before == '+' || before == '>';
    if (wordStart && (c == '\\' || c == '/')) return false;
    if (c == ':' && before != 'A' && before != 'a') return false;
    before = c;
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A name as the interpreter in this process names a temporary: the prefix,
// the process number, a dash and the temporary's number.
bool NamedAsOurTemporary(const std::string& name) {
  static const std::string prefix = ".lamelio-cmd-" + std::to_string(getpid()) + "-";
  return name.size() > prefix.size() && name.starts_with(prefix) &&
         name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

void ExpectNoTemporary(std::string_view line) {
  const std::string named = Lower(line);
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(sandbox, ec)) {
    const std::string name = entry.path().filename().string();
    if (NamedAsOurTemporary(name) && entry.is_regular_file(ec) && named.find(Lower(name)) == std::string::npos) {
      std::fprintf(stderr, "a temporary was left: %s\n", entry.path().c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    char pattern[] = "/tmp/lamelio-cmd-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    sandbox = pattern;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(sandbox, ec);
    });
    // type writes the files it reads to standard output.
    int null = open("/dev/null", O_WRONLY);
    return null >= 0 && dup2(null, STDOUT_FILENO) >= 0 && chdir(pattern) == 0;
  }();
  if (!ready) std::abort();

  // A command line comes in argv, which holds no NUL.
  std::string_view line(reinterpret_cast<const char*>(data), size);
  line = line.substr(0, line.find('\0'));
  if (!StaysInside(line)) return 0;
  LayFolder();
  ResetDeviceMapState();
  RunCommandLine(line);
  ExpectNoTemporary(line);
  return 0;
}
