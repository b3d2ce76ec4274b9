// libFuzzer target: arbitrary bytes as the archive of the interpreter's
// archive commands. The bytes are unpacked as ARCHIV.EXE (every entry
// checked before anything is written), packed into as ARCHIV.ZIP and passed
// on by zip2exe; after each command nothing may lie outside the folder and
// a refused unpacking may leave nothing behind.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "lamelio-cmd.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Empties the working folder.
void Clear(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

std::size_t EntriesIn(const fs::path& folder) {
  std::size_t count = 0;
  for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The folder sits inside a parent of its own, so that anything that
  // escapes it is seen.
  static const fs::path parent = [] {
    // The unpacking syncs its files: TMPDIR=/dev/shm makes runs faster.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lamelio-archive-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  static const fs::path folder = [] {
    fs::create_directory(parent / "work");
    if (chdir((parent / "work").c_str()) != 0) std::abort();
    return fs::current_path();
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  Clear(folder);
  Write(folder / "ARCHIV.EXE", bytes);
  if (RunCommandLine("archiv.exe -o zaluzie.dat orders.dbf") != 0 && EntriesIn(folder) != 1) std::abort();
  if (EntriesIn(parent) != 1) std::abort();

  Clear(folder);
  Write(folder / "archiv.zip", bytes);
  Write(folder / "orders.dbf", "x");
  RunCommandLine("pkzip archiv orders.dbf");
  RunCommandLine("zip2exe archiv");
  if (EntriesIn(parent) != 1) std::abort();
  return 0;
}
