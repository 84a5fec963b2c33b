#include "fat/geometry.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace fi::fat {

namespace {

// Fields in the order of the BPB: bytes per sector, sectors per cluster,
// reserved sectors, FATs, root entries, total sectors, media byte, sectors
// per FAT, sectors per track, heads.
constexpr Bpb Format(std::uint8_t sectorsPerCluster, std::uint16_t rootEntries, std::uint32_t totalSectors,
                     std::uint8_t media, std::uint16_t sectorsPerFat, std::uint16_t sectorsPerTrack,
                     std::uint16_t heads) {
  return Bpb{512,           sectorsPerCluster, 1,    2, rootEntries, totalSectors, media,
             sectorsPerFat, sectorsPerTrack,   heads};
}

// What FORMAT wrote. The single-sided 5.25" disks of DOS 1 had no BPB at all,
// so their drivers went by the media byte; the size gives the same answer.
// DMF is the 21-sector format of distribution disks, with 2 KB clusters and a
// root of one sector to leave room for data.
constexpr std::array<StandardFormat, 9> kFormats = {{
    {160, Format(1, 64, 320, 0xFE, 1, 8, 1)},
    {180, Format(1, 64, 360, 0xFC, 2, 9, 1)},
    {320, Format(2, 112, 640, 0xFF, 1, 8, 2)},
    {360, Format(2, 112, 720, 0xFD, 2, 9, 2)},
    {720, Format(2, 112, 1440, 0xF9, 3, 9, 2)},
    {1200, Format(1, 224, 2400, 0xF9, 7, 15, 2)},
    {1440, Format(1, 224, 2880, 0xF0, 9, 18, 2)},
    {1680, Format(4, 16, 3360, 0xF0, 3, 21, 2)},
    {2880, Format(2, 240, 5760, 0xF0, 9, 36, 2)},
}};

// Fewer clusters than this make a FAT12, as DOS decides it; FAT16 numbers up
// to 65,524 clusters.
constexpr std::uint32_t kFat16MinClusters = 4085;
constexpr std::uint32_t kFat16MaxClusters = 65524;

}  // namespace

std::span<const StandardFormat> StandardFormats() { return kFormats; }

const StandardFormat* StandardFormatOfSize(std::uint64_t bytes) {
  for (const auto& f : kFormats) {
    if (f.Bytes() == bytes) return &f;
  }
  return nullptr;
}

const StandardFormat* StandardFormatOfKilobytes(std::uint32_t kilobytes) {
  for (const auto& f : kFormats) {
    if (f.kilobytes == kilobytes) return &f;
  }
  return nullptr;
}

std::optional<Bpb> ParseBpb(std::span<const std::uint8_t> bootSector) {
  if (bootSector.size() < 512) return std::nullopt;
  Bpb b;
  b.bytesPerSector = Le16(bootSector, 0x0B);
  b.sectorsPerCluster = bootSector[0x0D];
  b.reservedSectors = Le16(bootSector, 0x0E);
  b.fatCount = bootSector[0x10];
  b.rootEntries = Le16(bootSector, 0x11);
  b.totalSectors = Le16(bootSector, 0x13);
  if (b.totalSectors == 0) b.totalSectors = Le32(bootSector, 0x20);
  b.media = bootSector[0x15];
  b.sectorsPerFat = Le16(bootSector, 0x16);
  b.sectorsPerTrack = Le16(bootSector, 0x18);
  b.heads = Le16(bootSector, 0x1A);
  const bool sectorOk =
      b.bytesPerSector >= 512 && b.bytesPerSector <= 4096 && std::has_single_bit(b.bytesPerSector);
  const bool clusterOk = b.sectorsPerCluster != 0 && std::has_single_bit(b.sectorsPerCluster);
  // F0h and F8h to FFh are the media bytes DOS knows; anything else in that
  // place is a boot sector of another kind or a damaged one.
  const bool mediaOk = b.media == 0xF0 || b.media >= 0xF8;
  if (!sectorOk || !clusterOk || !mediaOk || b.reservedSectors == 0 || b.fatCount == 0 || b.fatCount > 4 ||
      b.rootEntries == 0 || b.sectorsPerFat == 0 || b.totalSectors == 0) {
    return std::nullopt;
  }
  return b;
}

std::optional<Layout> LayoutOf(const Bpb& bpb, RootSectors root) {
  Layout l;
  l.bpb = bpb;
  const std::uint64_t sector = bpb.bytesPerSector;
  if (sector == 0 || bpb.sectorsPerCluster == 0) return std::nullopt;
  l.fatOffset = bpb.reservedSectors * sector;
  l.fatBytes = static_cast<std::uint32_t>(bpb.sectorsPerFat * sector);
  const std::uint64_t rootBytes = static_cast<std::uint64_t>(bpb.rootEntries) * 32;
  const std::uint64_t rootSectors =
      root == RootSectors::kRoundedUp ? (rootBytes + sector - 1) / sector : rootBytes / sector;
  const std::uint64_t dataSector =
      bpb.reservedSectors + static_cast<std::uint64_t>(bpb.fatCount) * bpb.sectorsPerFat + rootSectors;
  if (dataSector >= bpb.totalSectors) return std::nullopt;
  l.rootOffset = l.fatOffset + static_cast<std::uint64_t>(bpb.fatCount) * l.fatBytes;
  // Rounded down, the entries past the root's last whole sector lie in the
  // first cluster: they are no directory.
  l.rootBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(rootBytes, rootSectors * sector));
  l.dataOffset = dataSector * sector;
  l.clusterBytes = static_cast<std::uint32_t>(bpb.sectorsPerCluster * sector);
  l.clusterCount = static_cast<std::uint32_t>((bpb.totalSectors - dataSector) / bpb.sectorsPerCluster);
  l.diskBytes = bpb.totalSectors * sector;
  if (l.clusterCount == 0 || l.clusterCount > kFat16MaxClusters) return std::nullopt;
  l.type = l.clusterCount < kFat16MinClusters ? FatType::kFat12 : FatType::kFat16;
  // Every cluster needs its FAT entry, and so do the two reserved ones.
  const std::uint64_t entryBits = l.type == FatType::kFat12 ? 12 : 16;
  if (static_cast<std::uint64_t>(l.fatBytes) * 8 / entryBits < l.clusterCount + 2ULL) return std::nullopt;
  return l;
}

std::uint32_t FatBytesNeeded(const Layout& layout) {
  const std::uint64_t entries = std::uint64_t{layout.clusterCount} + 2;
  const std::uint64_t bytes = layout.type == FatType::kFat12 ? (entries * 3 + 1) / 2 : entries * 2;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, layout.fatBytes));
}

}  // namespace fi::fat
