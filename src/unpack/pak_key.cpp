#include "unpack/pak_key.hpp"

namespace fi::unpack {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<PakKey> ParseKeyHex(std::string_view hex) {
  if (hex.size() != 2 * kPakKeySize) return std::nullopt;
  PakKey key{};
  for (std::size_t i = 0; i < kPakKeySize; ++i) {
    const int hi = HexDigit(hex[2 * i]);
    const int lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return key;
}

void ScrambleBytes(std::span<std::uint8_t> bytes, std::uint64_t offset, const PakKey& key) {
  // The key rotated to the buffer's start lets the loop run on j & 31 alone,
  // which the compiler turns into wide XORs.
  PakKey rotated{};
  for (std::size_t j = 0; j < kPakKeySize; ++j) rotated[j] = key[(offset + j) % kPakKeySize];
  const std::size_t n = bytes.size();
  std::uint8_t* p = bytes.data();
  for (std::size_t j = 0; j < n; ++j) p[j] ^= rotated[j & (kPakKeySize - 1)];
}

}  // namespace fi::unpack
