/*
 * Gives a test its own empty current directory by construction and destruction alone; the current
 * directory belongs to the whole process, so objects alive together must be nested, the inner one
 * destroyed first.
 */
#pragma once
// A fresh working directory for one test; the previous one comes back after.

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TempWorkingDir {
 public:
  TempWorkingDir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lamelio-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's in pattern itself, so it needs the mutable
    // buffer.
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
  }
  ~TempWorkingDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};
