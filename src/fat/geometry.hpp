#pragma once
// Where things lie on a FAT12/FAT16 disk: the BIOS parameter block of the
// boot sector, the standard floppy formats, and the layout derived from them.
// Pure functions over bytes; nothing here reads a file.
#include <cstdint>
#include <optional>
#include <span>

namespace fi::fat {

// The BPB fields DOS needs to find the FATs, the root directory and the
// clusters (offsets 0Bh to 1Fh, and the 32-bit sector count at 20h).
struct Bpb {
  std::uint16_t bytesPerSector = 512;
  std::uint8_t sectorsPerCluster = 1;
  std::uint16_t reservedSectors = 1;
  std::uint8_t fatCount = 2;
  std::uint16_t rootEntries = 0;
  std::uint32_t totalSectors = 0;
  std::uint8_t media = 0;
  std::uint16_t sectorsPerFat = 0;
  std::uint16_t sectorsPerTrack = 0;
  std::uint16_t heads = 0;
};

enum class FatType : std::uint8_t { kFat12, kFat16 };

// The layout of a disk as byte offsets and counts, all inside the first
// 4 GB (a FAT16 volume is smaller than that).
struct Layout {
  Bpb bpb;
  FatType type = FatType::kFat12;
  std::uint64_t fatOffset = 0;     // the first FAT
  std::uint32_t fatBytes = 0;      // one FAT
  std::uint64_t rootOffset = 0;    // the root directory
  std::uint32_t rootBytes = 0;     // rootEntries x 32
  std::uint64_t dataOffset = 0;    // cluster 2
  std::uint32_t clusterBytes = 0;  // bytes per cluster
  std::uint32_t clusterCount = 0;  // data clusters: numbered 2 .. clusterCount + 1
  std::uint64_t diskBytes = 0;     // totalSectors x bytesPerSector

  [[nodiscard]] std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return dataOffset + static_cast<std::uint64_t>(cluster - 2) * clusterBytes;
  }
  [[nodiscard]] bool IsDataCluster(std::uint32_t cluster) const {
    return cluster >= 2 && cluster - 2 < clusterCount;
  }
};

// A floppy format of the PC: the BPB that DOS's FORMAT wrote for it.
struct StandardFormat {
  std::uint32_t kilobytes;  // as the format is called: 160 ... 2880
  Bpb bpb;
  [[nodiscard]] std::uint64_t Bytes() const {
    return static_cast<std::uint64_t>(bpb.totalSectors) * bpb.bytesPerSector;
  }
};

// 160, 180, 320, 360, 720, 1200, 1440, 1680 (DMF) and 2880 KB, in that order.
std::span<const StandardFormat> StandardFormats();
const StandardFormat* StandardFormatOfSize(std::uint64_t bytes);
const StandardFormat* StandardFormatOfKilobytes(std::uint32_t kilobytes);

// The BPB of a boot sector (at least 512 bytes), if its fields describe a
// FAT12 or FAT16 disk that DOS could use: sector size 512 to 4096, a power of
// two of sectors per cluster, FATs large enough for the clusters, and so on.
// nullopt for a boot sector without one (DOS 1 disks) or with a damaged one.
std::optional<Bpb> ParseBpb(std::span<const std::uint8_t> bootSector);

// How a root directory that fills no whole sector is laid out (see
// recognise.hpp): in sectors rounded up, as DOS's rule has it, or down.
enum class RootSectors : std::uint8_t { kRoundedUp, kRoundedDown };

// Offsets and counts of a BPB; nullopt when they do not make a FAT12/16 disk
// (no data cluster, more clusters than a FAT16 can number, FATs too short).
std::optional<Layout> LayoutOf(const Bpb& bpb, RootSectors root = RootSectors::kRoundedUp);
// The bytes of one FAT the clusters need: a FAT may be declared far larger
// than its disk has clusters to number.
std::uint32_t FatBytesNeeded(const Layout& layout);

// Reads a little-endian value at an offset of a byte block.
inline std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(b, at)) | (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

}  // namespace fi::fat
