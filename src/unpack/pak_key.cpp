#include "unpack/pak_key.hpp"

#include <array>
#include <cstring>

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
  // The all-zero key of plain archives changes nothing.
  bool plain = true;
  for (const auto k : key) plain = plain && k == 0;
  if (plain) return;
  // The key rotated to the buffer's start repeats every 32 bytes, so it is
  // applied as four 64-bit words, whatever the byte order.
  std::array<std::uint8_t, kPakKeySize> rotated{};
  for (std::size_t j = 0; j < kPakKeySize; ++j) rotated[j] = key[(offset + j) % kPakKeySize];
  std::uint64_t words[kPakKeySize / 8];
  std::memcpy(words, rotated.data(), sizeof words);
  const std::size_t n = bytes.size();
  std::uint8_t* p = bytes.data();
  std::size_t j = 0;
  for (; j + kPakKeySize <= n; j += kPakKeySize) {
    std::uint64_t block[kPakKeySize / 8];
    std::memcpy(block, p + j, sizeof block);
    for (std::size_t w = 0; w < kPakKeySize / 8; ++w) block[w] ^= words[w];
    std::memcpy(p + j, block, sizeof block);
  }
  for (; j < n; ++j) p[j] ^= rotated[j & (kPakKeySize - 1)];
}

}  // namespace fi::unpack
