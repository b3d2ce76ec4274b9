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

  // Takes every free byte with a filler file (but for about leaveFree of
  // them, in whole pages), or gives them back.
  void Fill(std::size_t leaveFree = 0);
  void Free();
  // The whole file system becomes read-only (as a write-protected disk) or
  // writable again.
  bool SetReadOnly(bool readOnly);

 private:
  std::filesystem::path dir_;
  std::string why_;
  bool mounted_ = false, ownsDir_ = false;
};

// An ext4 file system on an image file, loop-mounted over `at` in the same
// private mounts (delayed allocation without the rename heuristic, as on a
// file system mounted noauto_da_alloc). PowerCut() stops it the way a power
// cut does after the journal's last commit: what the journal holds (names,
// renames) stays, data that were not synced are lost; then it is mounted
// again. Where loop mounts or ext4 are not available ok() is false.
class Ext4Image {
 public:
  explicit Ext4Image(const std::filesystem::path& at);
  ~Ext4Image();
  Ext4Image(const Ext4Image&) = delete;
  Ext4Image& operator=(const Ext4Image&) = delete;

  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  bool PowerCut();
  // From now on every write fails (EIO), as on a disk that has died; files
  // opened before stay open. The image is only good for unmounting then.
  bool StopWrites();

 private:
  bool Mount();
  std::filesystem::path dir_, image_;
  std::string why_;
  bool mounted_ = false;
};
