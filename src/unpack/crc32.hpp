#pragma once
// The CRC-32 of ZIP (reflected, polynomial EDB88320h) over whole blocks, in
// zlib's convention: start with 0, feed blocks in order, the result is the
// finished CRC. Processors with carry-less multiplication fold 64 bytes per
// step; everything else, and the tail under 16 bytes, goes through zlib.
#include <cstddef>
#include <cstdint>

namespace fi::unpack {

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace fi::unpack
