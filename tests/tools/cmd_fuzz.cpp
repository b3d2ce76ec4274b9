// libFuzzer target: arbitrary bytes as the interpreter's command line, carried
// out on a small folder of files (an archive among them) laid anew for every
// input. After each line no hidden temporary of a copy may be left behind.
//
// The commands really run (del, copy, md), so a line is carried out only when
// none of its names can leave the folder: lines with "..", with a name that
// starts at the root, or with a drive other than A: (a folder inside) are
// skipped. The folder holds no links, and no command makes one.

#include <fcntl.h>
#include <unistd.h>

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

void ExpectNoTemporary() {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(sandbox, ec)) {
    if (entry.path().filename().string().starts_with(".lamelio-cmd-")) {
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
  ExpectNoTemporary();
  return 0;
}
