#pragma once
// What a file unpacked by a restore must be before it may replace a working
// file: only the blinds file and a table are restored, each whole and sound.
// The check runs on the bytes as they are unpacked, so that an entry far
// larger than any file of its kind is stopped early.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class RestoredFileCheck {
 public:
  // The check for a file of that name (without its folder): zaluzie.dat or
  // a table NAME.dbf, in any letter case; nothing for any other file.
  static std::optional<RestoredFileCheck> For(std::string_view fileName);

  // Takes the next bytes of the file; false once the file is larger than
  // the largest file of its kind: a table of 65,535 records, blinds as many
  // as their links can name.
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

// Whether an orders table and a blinds file restored together fit one
// another, as the program will use them: the table has the fields of an
// orders table, and every order's chain of blinds, from its ZALUZIA along
// the links, stays inside the blinds file and never comes back to a record
// of its own (a chain that runs into another order's is the redefinition's
// to cut). Both files have passed their RestoredFileCheck. Nothing when
// they fit; otherwise what does not.
std::optional<std::string> RestoredPairProblem(std::span<const std::uint8_t> table,
                                               std::span<const std::uint8_t> blinds);
