/*
 * Checks Crc32 against zlib's crc32 over the same pseudo-random bytes, in one call and chained
 * across blocks.
 */
#include "unpack/crc32.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace fi::unpack {
namespace {

TEST(Crc32, MatchesZlibForEveryLengthAndSplit) {
  std::vector<std::uint8_t> data(70'000);
  std::uint32_t r = 7;
  for (auto& b : data) {
    r = r * 1664525 + 1013904223;
    b = static_cast<std::uint8_t>(r >> 24);
  }
  // Lengths to 300 cross the 64-byte folding threshold and leave every tail of 0 to 15 bytes;
  // offset 3 makes the loads unaligned.
  for (std::size_t n = 0; n <= 300; ++n) {
    const auto expected = static_cast<std::uint32_t>(crc32(0, data.data() + 3, static_cast<uInt>(n)));
    EXPECT_EQ(Crc32(0, data.data() + 3, n), expected) << n;
  }
  // Blocks fed one after the other, as the output buffer is written.
  const auto whole = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  std::uint32_t crc = 0;
  // Blocks grow 1, 4, 13, 40, 121 and so on, so a CRC passes between zlib-only and folded calls;
  // min cuts the last to 25,719 bytes.
  for (std::size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1) {
    const std::size_t n = std::min(step, data.size() - at);
    crc = Crc32(crc, data.data() + at, n);
  }
  EXPECT_EQ(crc, whole);
  EXPECT_EQ(Crc32(0, reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0xCBF43926u);
}

}  // namespace
}  // namespace fi::unpack
