#include "parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

namespace {

constexpr std::size_t kWindow = 32 * 1024;

struct Piece {
  std::vector<std::uint8_t> stream;
  std::uint32_t crc = 0;
  bool ok = false;
};

// One block of the data, deflated as the part of the whole stream it is.
Piece DeflateBlock(std::span<const std::uint8_t> data, std::size_t begin, std::size_t end, int level) {
  Piece piece;
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return piece;
  const bool last = end == data.size();
  bool ok = true;
  if (begin > 0) {
    const std::size_t dictionary = std::min(begin, kWindow);
    ok = deflateSetDictionary(&z, data.data() + begin - dictionary, static_cast<uInt>(dictionary)) == Z_OK;
  }
  // A sync flush adds its empty stored block to what the bound allows for.
  // The room is not filled first: only what deflate writes is ever touched.
  const std::size_t room = deflateBound(&z, static_cast<uLong>(end - begin)) + 16;
  const std::unique_ptr<Bytef[]> out(new Bytef[room]);
  z.next_in = const_cast<Bytef*>(data.data() + begin);
  z.avail_in = static_cast<uInt>(end - begin);
  z.next_out = out.get();
  z.avail_out = static_cast<uInt>(room);
  if (ok) {
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    ok = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  }
  piece.stream.assign(out.get(), out.get() + z.total_out);
  deflateEnd(&z);
  piece.crc = static_cast<std::uint32_t>(crc32(0, data.data() + begin, static_cast<uInt>(end - begin)));
  piece.ok = ok;
  return piece;
}

}  // namespace

std::optional<DeflatedData> DeflateInParallel(std::span<const std::uint8_t> data, int level) {
  const std::size_t blocks = std::max<std::size_t>(1, (data.size() + kDeflateBlockSize - 1) / kDeflateBlockSize);
  std::vector<Piece> pieces(blocks);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < blocks;) {
      const std::size_t begin = i * kDeflateBlockSize;
      try {
        pieces[i] = DeflateBlock(data, begin, std::min(data.size(), begin + kDeflateBlockSize), level);
      } catch (const std::bad_alloc&) {
        // The piece stays not done, and the whole with it.
      }
    }
  };
  const std::size_t threads = std::min<std::size_t>(blocks, std::max(1u, std::thread::hardware_concurrency()));
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(threads);
    try {
      for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // No more threads to be had: those there are, and this one, do all the blocks.
    }
    work();
  }

  DeflatedData result;
  std::size_t total = 0;
  for (const Piece& piece : pieces) {
    if (!piece.ok) return std::nullopt;
    total += piece.stream.size();
  }
  result.stream.reserve(total);
  for (std::size_t i = 0; i < blocks; ++i) {
    const Piece& piece = pieces[i];
    result.stream.insert(result.stream.end(), piece.stream.begin(), piece.stream.end());
    const std::size_t length = std::min(kDeflateBlockSize, data.size() - std::min(data.size(), i * kDeflateBlockSize));
    result.crc = i == 0 ? piece.crc
                        : static_cast<std::uint32_t>(crc32_combine(result.crc, piece.crc, static_cast<z_off_t>(length)));
  }
  return result;
}
