#pragma once
// What the benchmarks set up alike: a working folder of their own, entered
// for the run and removed after it, and the header of a dBASE III table
// written byte by byte from its fields, so that what is measured reads
// files laid as the program finds them. The records are each bench's own.

#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

struct BenchField {
  std::string name;  // at most 10 characters
  char type;
  int length;
  int decimals = 0;
};

// The bytes of a record: the deletion flag, then every field.
inline int RecordLength(const std::vector<BenchField>& fields) {
  int length = 1;
  for (const BenchField& f : fields) length += f.length;
  return length;
}

// The header and field descriptors of a table of `records` records, ended
// by its terminator; the records follow, then the end-of-file byte 0x1A.
inline std::string DbfHeader(const std::vector<BenchField>& fields, std::size_t records) {
  std::string header(32 * (fields.size() + 1) + 1, '\0');
  auto word = [&](std::size_t at, std::size_t v) {
    header[at] = static_cast<char>(v & 0xFF);
    header[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  header[0] = 0x03;
  word(4, records);
  word(8, header.size());
  word(10, static_cast<std::size_t>(RecordLength(fields)));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t at = 32 * (i + 1);
    header.replace(at, fields[i].name.size(), fields[i].name);
    header[at + 11] = fields[i].type;
    header[at + 16] = static_cast<char>(fields[i].length);
    header[at + 17] = static_cast<char>(fields[i].decimals);
  }
  header.back() = 0x0D;
  return header;
}

// A fresh folder under /tmp, the working directory while it lives.
class BenchFolder {
 public:
  BenchFolder() {
    char pattern[] = "/tmp/lamelio-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path previous_ = std::filesystem::current_path(), dir_;
};
