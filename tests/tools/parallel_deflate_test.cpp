// pkzip's deflate on every core: the pieces laid end to end must inflate as
// one stream to the data, whatever the data's size against the blocks.
#include "parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace {

// Inflates in a single call; `ended` is true only when the final block was reached and no input is
// left, so a final block in an earlier piece shows up as leftover bytes.
std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& stream, std::size_t expected, bool& ended) {
  // The spare byte lets a stream that yields too much come out longer than expected and fail the
  // comparison, and gives empty data a real buffer.
  std::vector<std::uint8_t> out(expected + 1);
  // Negative window bits mean raw deflate without zlib's header or checksum, so the caller checks
  // the CRC separately.
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  ended = inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_in == 0;
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// Order lines much alike, as a table is, or bytes that do not compress.
std::vector<std::uint8_t> Data(std::size_t size, bool random) {
  std::vector<std::uint8_t> data(size);
  // The fixed seed gives the same bytes on every run.
  std::mt19937 generator(7);
  const std::string line = " 95040K Jozef Sykora       Moyzesova 119  Kosice  3260.00 ";
  // The text steps through the line unevenly (i = 0 to 5 takes characters 0, 1, 2, 4, 5, 7) and
  // shifts byte values by 0, 1 or 2, changing every 4096 bytes.
  for (std::size_t i = 0; i < size; ++i)
    data[i] = random ? static_cast<std::uint8_t>(generator()) : static_cast<std::uint8_t>(line[(i * 7 / 5) % line.size()] + (i / 4096) % 3);
  return data;
}

struct Case {
  const char* name;
  std::size_t size;
};

class ParallelDeflate : public ::testing::TestWithParam<Case> {};

TEST_P(ParallelDeflate, InflatesToTheDataWithItsCrc) {
  for (bool random : {false, true}) {
    const std::vector<std::uint8_t> data = Data(GetParam().size, random);
    std::optional<DeflatedData> deflated = DeflateInParallel(data, 6);
    ASSERT_TRUE(deflated);
    bool ended = false;
    EXPECT_EQ(Inflated(deflated->stream, data.size(), ended), data) << (random ? "random" : "text");
    EXPECT_TRUE(ended) << "the last piece carries the final block";
    EXPECT_EQ(deflated->crc, crc32(0, data.data(), static_cast<uInt>(data.size())));
    // Random bytes do not shrink, so the size bound applies only to text longer than one block.
    if (!random && data.size() > kDeflateBlockSize) {
      EXPECT_LT(deflated->stream.size(), data.size() / 4);
    }
  }
}

// The sizes straddle the block boundary; the last is three and a half blocks, ending in a partial
// one.
INSTANTIATE_TEST_SUITE_P(Sizes, ParallelDeflate,
                         ::testing::Values(Case{"empty", 0}, Case{"one_byte", 1},
                                           Case{"a_block_less_one", kDeflateBlockSize - 1},
                                           Case{"one_block", kDeflateBlockSize},
                                           Case{"a_block_and_a_byte", kDeflateBlockSize + 1},
                                           Case{"several_blocks", kDeflateBlockSize * 7 / 2}),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
