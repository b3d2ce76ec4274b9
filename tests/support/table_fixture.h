/*
 * Gives each table test an empty working directory and a reset engine, and builds table files byte
 * by byte so that a test controls header, padding and end mark. MakeDbf only returns the bytes;
 * WriteFile puts them on disk and tells the engine, and ReadFile and OrderWords read back what the
 * engine left there.
 */
#pragma once
// A temporary working directory for table tests and a small writer of
// dBASE III files for the cases an outside tool cannot make.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/file_changes.h"
#include "process/memory.h"
#include "table/table.h"
#include "terminal/console.h"
#include "ui/window.h"

struct FieldSpec {
  std::string name;
  char type;
  int length;
  int decimals = 0;
};

// Stores the low byte first, so 300 becomes 2C 01; bits above the sixteenth are dropped.
inline void PutWord(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// records: the field bytes of each record, without the deletion flag.
// padding: bytes between the terminator and the first record.
inline std::string MakeDbf(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                           bool trailingMark = true, int padding = 0, int unusedRecordBytes = 0) {
  int recordLength = 1 + unusedRecordBytes;
  for (const auto& f : fields) recordLength += f.length;
  // 32 bytes for the file header, 32 for each field and one for the terminator: two fields give 32
  // * 3 + 1 = 97 before padding.
  std::size_t headerLength = 32 * (fields.size() + 1) + 1 + static_cast<std::size_t>(padding);
  std::string out(headerLength, '\0');
  out[0] = 0x03;
  out[1] = 124, out[2] = 5, out[3] = 6;
  PutWord(out, 4, static_cast<unsigned>(records.size()));
  PutWord(out, 8, static_cast<unsigned>(headerLength));
  PutWord(out, 10, static_cast<unsigned>(recordLength));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::size_t at = 32 * (i + 1);
    // Overwrites in place, as it removes as many bytes as it inserts. A name shorter than 11 bytes
    // keeps the NULs behind it; a longer one runs into the type.
    out.replace(at, fields[i].name.size(), fields[i].name);
    out[at + 11] = fields[i].type;
    out[at + 16] = static_cast<char>(fields[i].length);
    out[at + 17] = static_cast<char>(fields[i].decimals);
  }
  out[32 * (fields.size() + 1)] = 0x0D;
  for (const auto& r : records) {
    std::string record = " " + r;
    // Pads or cuts each record to the length in the header; unusedRecordBytes become blanks behind
    // the last field.
    record.resize(static_cast<std::size_t>(recordLength), ' ');
    out += record;
  }
  if (trailingMark) out += '\x1A';
  return out;
}

// Tells the engine, as every writer of files behind its back must.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  NoteFilesMayHaveChanged();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads the file as words, low byte first. An odd last byte is ignored, and a missing file gives
// no words.
inline std::vector<unsigned> OrderWords(const std::string& path) {
  std::string bytes = ReadFile(path);
  std::vector<unsigned> words;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    words.push_back(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return words;
}

inline std::string Value(int field) { return FieldValues[static_cast<std::size_t>(field)].str(); }
inline void SetValue(int field, const std::string& text) {
  FieldValues[static_cast<std::size_t>(field)] = ShortString::FromBytes(text);
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/lamelio-table-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::filesystem::current_path(dir_);
    ResetTableState();
    ResetWindowState();
    ResetConsoleState();
    ResetMemoryState();
  }
  void TearDown() override {
    // Leaves the folder before it is removed, so the next test does not start in a deleted working
    // directory.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
    ResetTableState();
  }
  std::filesystem::path previous_, dir_;
};
