#pragma once
// Teledisk (.TD0) images: a 12-byte header ("TD", or "td" when the rest is
// packed with the LZSS and adaptive Huffman coding of lzhuf.hpp), an
// optional comment, then each track as a header and its sectors, each
// sector a header, and unless it has no data, a data header and its data
// raw, as repeated two-byte patterns or run-length coded. The image
// header, the comment and each track header carry a CRC-16 (A097h); a
// sector's header carries the low byte of the CRC of its data. A sector
// recorded with a CRC error, without data, or whose data does not match its
// CRC, is unreadable.
#include <cstdint>
#include <span>

#include "fat/sector_image.hpp"

namespace fi::fat {

bool LooksLikeTd0(std::span<const std::uint8_t> first);

LaidOut ReadTd0(std::span<const std::uint8_t> file);

}  // namespace fi::fat
