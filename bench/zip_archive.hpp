#pragma once
// Plain ZIP archives for the benchmarks: written whole (local headers, data,
// central directory, end record), so that every tool can read them, and read
// back member by member from the local headers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fi::bench {

using Bytes = std::vector<std::uint8_t>;

struct Member {
  std::string name;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t size = 0;  // uncompressed
  Bytes data;              // as stored
};

// Writes `members` as a ZIP archive (no more than 65,535 of them); false when
// the file cannot be written.
bool WriteZip(const std::filesystem::path& path, const std::vector<Member>& members);

// The members of a plain archive, read from the local headers up to the
// first header that is not one. Empty when the file cannot be read.
std::vector<Member> ReadZip(const std::filesystem::path& path);

std::uint32_t Crc32(const Bytes& data);

}  // namespace fi::bench
