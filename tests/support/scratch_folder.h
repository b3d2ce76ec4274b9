#pragma once
// A fresh temporary folder that is the working directory for one test and is
// removed with everything in it afterwards.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/file_changes.h"

class ScratchFolder {
 public:
  ScratchFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lamelio-test-XXXXXX").string();
    root_ = mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
    std::filesystem::create_directory(root_ / "work");
    std::filesystem::current_path(root_ / "work");
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(root_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The working directory.
  std::filesystem::path work() const { return root_ / "work"; }
  // A place beside it for what must not show up in it.
  std::filesystem::path outside() const { return root_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path root_;
};

// Tells the table engine, as every writer of files behind its back must.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  NoteFilesMayHaveChanged();
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
