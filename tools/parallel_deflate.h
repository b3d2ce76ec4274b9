#pragma once
// Deflate on every core, for the archive of a full installation: the data
// is cut in blocks, each block is deflated on a thread of its own with the
// 32 KiB before it as its dictionary and ended on a byte boundary (a sync
// flush), and the pieces laid end to end are one raw deflate stream that
// any unzip reads. Only the last piece carries the final block.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct DeflatedData {
  std::vector<std::uint8_t> stream;  // raw deflate, without a zlib header
  std::uint32_t crc = 0;             // the CRC-32 of the data
};

inline constexpr std::size_t kDeflateBlockSize = 1024 * 1024;

// Nothing when zlib fails (it has no memory left).
std::optional<DeflatedData> DeflateInParallel(std::span<const std::uint8_t> data, int level);
