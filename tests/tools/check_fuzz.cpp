// libFuzzer target: arbitrary bytes as the files of an installation, which
// lamelio-check's check reads; it must end, and change no file.
//
// Input: chunks of a byte choosing the file (its value modulo the count of
// names below), two bytes of length n (low byte first) and n bytes of the
// file; a later chunk for the same file replaces it.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "lamelio-check-installation.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNames[] = {"option.dbf", "ZAKAZKY.DBF", "zakazky.ind", "zaluzie.dat",
                                  "fax.dat",    "dealer",      "MESTO",       "option.ind"};

std::map<std::string, std::string> Contents() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator("."))
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool inFolder = [] {
    char pattern[] = "/tmp/lamelio-check-fuzz-XXXXXX";
    return mkdtemp(pattern) && chdir(pattern) == 0;
  }();
  if (!inFolder) std::abort();
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  fs::create_directory("zostavy");

  std::map<std::string, std::string> files;
  for (std::size_t at = 0; at + 3 <= size;) {
    const char* name = kNames[data[at] % std::size(kNames)];
    std::size_t length = std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
    files[name].assign(reinterpret_cast<const char*>(data + at + 3), length);
    at += 3 + length;
  }
  for (const auto& [name, bytes] : files) std::ofstream(name, std::ios::binary) << bytes;

  const auto before = Contents();
  CheckResult result = CheckInstallation();
  for (const Finding& f : result.findings) (void)FindingLine(f);
  if (Contents() != before) std::abort();  // the check wrote
  return 0;
}
