#pragma once
// A folder on a file system of its own: a small tmpfs, for tests of a full
// disk and of a read-only folder. It is mounted in a mount namespace of the
// test process only, so nothing stays mounted when the process ends. Where
// mounting is not allowed (no root, a container without the right) ok() is
// false and why() says so, for GTEST_SKIP.

#include <cstddef>
#include <filesystem>
#include <string>

class SmallDisk {
 public:
  // A fresh folder of its own, or mounted over `at` (whose files it hides).
  explicit SmallDisk(std::size_t bytes, const std::filesystem::path& at = {});
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  const std::filesystem::path& dir() const { return dir_; }

  // Takes every free byte with a filler file, or gives them back.
  void Fill();
  void Free();
  // The whole file system becomes read-only (as a write-protected disk) or
  // writable again.
  bool SetReadOnly(bool readOnly);

 private:
  std::filesystem::path dir_;
  std::string why_;
  bool mounted_ = false, ownsDir_ = false;
};
