#pragma once
// Reading a file whole, for the work that needs all of it at once (the
// redefinition's blinds, the archive's deflate, the installation check).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The whole of a regular file, read to its end (also past the size it had
// when it was opened); nothing when it cannot be opened or read, with errno
// set: EISDIR for anything but a regular file, which is never waited on.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);
