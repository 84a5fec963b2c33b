#pragma once
// Writers of the track-recording image formats, for the tests: a raw image
// as an ImageDisk or a Teledisk file, the way those programs record a
// floppy, with sectors to mark unreadable. Written from the formats'
// descriptions, as the readers are, so that a reader and this writer agree
// only where both follow the format.
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace fi::fat::writers {

struct TrackLayout {
  unsigned cylinders = 80;
  unsigned heads = 2;
  unsigned sectorsPerTrack = 18;
  unsigned sectorSize = 512;
};
// The layout of a raw image of a standard floppy size.
TrackLayout LayoutOfSize(std::uint64_t bytes);

struct ContainerOptions {
  TrackLayout layout;
  // Sectors (0-based, in the raw image's order) recorded as read with an
  // error; their data is written all the same.
  std::set<std::uint32_t> badSectors;
  // Sectors recorded without data (IMD: unavailable; Teledisk: an ID and
  // no data).
  std::set<std::uint32_t> missingSectors;
  // IMD: uniform sectors as one fill byte. Teledisk: "advanced
  // compression" of everything after the header.
  bool compress = false;
  // The order of the sectors within each track (an interleave), to show
  // that the reader goes by the sector numbers.
  unsigned interleave = 2;
};

std::vector<std::uint8_t> WriteImd(std::span<const std::uint8_t> raw, const ContainerOptions& options);
std::vector<std::uint8_t> WriteTd0(std::span<const std::uint8_t> raw, const ContainerOptions& options);

// LZSS with adaptive Huffman coding as Teledisk packs: the inverse of
// fat::LzhufDecode.
std::vector<std::uint8_t> LzhufEncode(std::span<const std::uint8_t> in);

}  // namespace fi::fat::writers
