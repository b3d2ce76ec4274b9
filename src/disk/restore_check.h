#pragma once
// What a file unpacked by a restore must be before it may replace a working
// file: only the blinds file and a table are restored, each whole and sound.
// The check runs on the bytes as they are unpacked, so that an entry far
// larger than any file of its kind is stopped early.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RestoredFileCheck {
 public:
  // The check for a file of that name (without its folder): zaluzie.dat or
  // a table NAME.dbf, in any letter case; nothing for any other file.
  static std::optional<RestoredFileCheck> For(std::string_view fileName);

  // Takes the next bytes of the file; false once the file is larger than
  // the largest file of its kind (65,535 records).
  bool Take(const std::uint8_t* data, std::size_t size);

  // What makes the whole file unfit to be restored, or nothing.
  std::optional<std::string> Problem() const;

 private:
  enum class Kind { kBlinds, kTable };
  explicit RestoredFileCheck(Kind kind) : kind_(kind) {}
  std::uint64_t Limit() const;

  Kind kind_;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> head_;  // the table's first bytes, as the opening checks them
};
