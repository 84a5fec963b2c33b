/*
 * Finds the FAT12/16 layout in a run of bytes by trying sources of evidence in a fixed order:
 * signatures of packed files, a BPB in the first sector, a partition table, and last the size
 * together with the first FAT bytes. The first conclusive answer is returned, either as a layout
 * with offsets from the start of the bytes or as a refusal with its reason and text. A BPB whose
 * fixed part does not fit is only remembered, because a later step may still succeed. Both the
 * plain and the partitioned path settle an ambiguous root size through LayoutOnDisk.
 */
#include "fat/recognise.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace fi::fat {

namespace {

constexpr std::size_t kSector = 512;
constexpr std::size_t kPartitionTable = 0x1BE;
constexpr std::uint8_t kDirectoryAttribute = 0x10;

bool IsMediaByte(std::uint8_t b) { return b == 0xF0 || b >= 0xF8; }

bool IsFat1216Partition(std::uint8_t type) {
  switch (type) {
    case 0x01:  // FAT12
    case 0x04:  // FAT16 under 32 MB
    case 0x06:  // FAT16
    case 0x0E:  // FAT16, addressed by LBA
    case 0x11:  // the same, hidden
    case 0x14:
    case 0x16:
    case 0x1E:
      return true;
    default:
      return false;
  }
}

// A partition's BPB gives positions relative to the partition. Only these three offsets move, so
// that later reads can address the whole image.
Layout ShiftedBy(Layout l, std::uint64_t offset) {
  l.fatOffset += offset;
  l.rootOffset += offset;
  l.dataOffset += offset;
  return l;
}

// Without a text of its own, a refusal gets the standard sentence for its reason.
Recognised Refused(NotAnImage why, std::uint64_t size, std::string text = {}) {
  Recognised r;
  r.why = why;
  r.text = text.empty() ? NotAnImageText(why, size) : std::move(text);
  return r;
}

// Whether the cluster of a subdirectory begins with its "." entry when the
// clusters begin where the layout says.
bool DotEntryAt(ImageSource& source, const Layout& l, std::uint32_t cluster) {
  // The cluster number comes from the disk and may be garbage, so it is checked before an offset
  // is computed from it.
  if (!l.IsDataCluster(cluster)) return false;
  std::array<std::uint8_t, 32> slot{};
  const std::uint64_t at = l.ClusterOffset(cluster);
  if (at + slot.size() > source.Size() || source.ReadAt(at, slot) != Status::kOk) return false;
  // A dot and ten blanks: the eleven name bytes of a directory entry.
  static constexpr char kDot[] = ".          ";
  return std::equal(kDot, kDot + 11, slot.begin()) && (slot[11] & kDirectoryAttribute) != 0;
}

// The layout of a BPB, with a root that fills no whole sector settled by
// the disk's subdirectories (see recognise.hpp).
std::optional<Layout> LayoutOnDisk(ImageSource& source, const Bpb& bpb, std::uint64_t offset) {
  // When the entries fill whole sectors, both roundings agree and the disk need not be consulted:
  // 224 entries take 7168 bytes, exactly 14 sectors of 512. In 2048-byte sectors they take three
  // and a half, so the clusters may begin after three root sectors or after four.
  const auto up = LayoutOf(bpb, RootSectors::kRoundedUp);
  if (!up || (std::uint64_t{bpb.rootEntries} * 32) % bpb.bytesPerSector == 0) {
    return up ? std::optional(ShiftedBy(*up, offset)) : std::nullopt;
  }
  const auto down = LayoutOf(bpb, RootSectors::kRoundedDown);
  if (!down) return ShiftedBy(*up, offset);
  const Layout u = ShiftedBy(*up, offset);
  const Layout d = ShiftedBy(*down, offset);
  std::vector<std::uint8_t> root(d.rootBytes);
  if (d.rootOffset + root.size() <= source.Size() && source.ReadAt(d.rootOffset, root) == Status::kOk) {
    // A first name byte of zero marks the end of the used entries.
    for (std::size_t at = 0; at + 32 <= root.size() && root[at] != 0; at += 32) {
      const std::uint8_t attributes = root[at + 11];
      // Deleted entries (E5h), the dot entries and long-name pieces (attributes 0Fh) do not name a
      // subdirectory whose first cluster could be probed.
      if (root[at] == 0xE5 || root[at] == '.' || (attributes & 0x3F) == 0x0F) continue;
      if ((attributes & kDirectoryAttribute) == 0) continue;
      // The entry's starting cluster, low byte first. The same number lies at a different offset
      // under each layout, which is what makes the probe below tell them apart.
      const std::uint32_t cluster = root[at + 26] | (root[at + 27] << 8);
      if (DotEntryAt(source, u, cluster)) return u;
      if (DotEntryAt(source, d, cluster)) return d;
    }
  }
  return d;
}

// The one FAT12/16 partition of a partition table, if the first sector is
// one: its offset, or why it is none (nullopt for no table at all).
std::optional<Recognised> FromPartitionTable(ImageSource& source, std::span<const std::uint8_t> first) {
  const std::uint64_t size = source.Size();
  // Returning nullopt means there is no table here and lets Recognise go on to the size. A Refused
  // result is final.
  if (first.size() < kSector || first[510] != 0x55 || first[511] != 0xAA) return std::nullopt;
  std::vector<std::pair<std::uint8_t, std::uint64_t>> partitions;  // type, offset
  for (std::size_t i = 0; i < 4; ++i) {
    const auto e = first.subspan(kPartitionTable + 16 * i, 16);
    if (e[0] != 0x00 && e[0] != 0x80) return std::nullopt;  // no table: a boot sector's code
    // Type 0 is an unused slot; its other fields are not looked at.
    if (e[4] == 0) continue;
    const std::uint64_t start = Le32(e, 8);
    const std::uint64_t count = Le32(e, 12);
    // An entry that is empty or runs past the file means these bytes are not taken as a table at
    // all. The sum is made in 64 bits from two 32-bit values, so it cannot overflow.
    if (start == 0 || count == 0 || (start + count) * kSector > size) return std::nullopt;
    partitions.emplace_back(e[4], start * kSector);
  }
  if (partitions.empty()) return std::nullopt;
  if (partitions.size() > 1) {
    return Refused(
        NotAnImage::kPartitions, size,
        "a hard disk image with " + std::to_string(partitions.size()) +
            " partitions, not a floppy: give the image of the one FAT partition the distribution is on");
  }
  const auto [type, offset] = partitions.front();
  if (!IsFat1216Partition(type)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02Xh", type);
    return Refused(NotAnImage::kPartitions, size,
                   std::string("a hard disk image whose one partition is of type ") + hex +
                       (type == 0x0B || type == 0x0C ? " (FAT32)" : "") + ", not FAT12 or FAT16");
  }
  std::array<std::uint8_t, kSector> boot{};
  if (offset + kSector > size || source.ReadAt(offset, boot) != Status::kOk)
    return Refused(NotAnImage::kUnreadable, size,
                   "a hard disk image whose FAT partition's boot sector cannot be read");
  const auto bpb = ParseBpb(boot);
  const auto layout = bpb ? LayoutOnDisk(source, *bpb, offset) : std::nullopt;
  if (!layout)
    return Refused(NotAnImage::kPartitions, size,
                   "a hard disk image whose FAT partition has no usable boot sector");
  // dataOffset already includes the partition's offset, so it is compared with the size of the
  // whole image.
  if (layout->dataOffset > size) return Refused(NotAnImage::kTruncated, size);
  Recognised r;
  r.layout = layout;
  r.fromBpb = true;
  r.volumeOffset = offset;
  return r;
}

}  // namespace

std::string NotAnImageText(NotAnImage why, std::uint64_t bytes) {
  const std::string size = std::to_string(bytes) + " bytes";
  switch (why) {
    case NotAnImage::kTooShort:
      return "not a floppy disk image: " + size + ", shorter than any floppy";
    case NotAnImage::kNoFat:
      return "not a floppy disk image: no FAT boot sector, and " + size +
             " is no standard floppy size (160, 180, 320, 360, 720, 1200, 1440, 1680 or 2880 KB)";
    case NotAnImage::kNoFatAtSize:
      return "not a floppy disk image: " + size +
             ", a floppy's size, but neither a FAT boot sector nor a FAT (no media byte where the FAT "
             "begins)";
    case NotAnImage::kTruncated:
      return "a damaged disk image: its FATs and root directory lie past the end of the file (" + size + ")";
    case NotAnImage::kZipArchive:
      return "a ZIP archive, not a disk image: unpack the image from it first";
    case NotAnImage::kGzip:
      return "a gzip-packed file, not a disk image: unpack the image from it first";
    case NotAnImage::kPartitions:
      return "a hard disk image, not a floppy";
    case NotAnImage::kFat32:
      return "a FAT32 volume, which no floppy and no DOS of the floppy days has";
    case NotAnImage::kUnreadable:
      return "its first sector cannot be read";
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  return "not a floppy disk image";
}

Recognised Recognise(ImageSource& source) {
  const std::uint64_t size = source.Size();
  std::array<std::uint8_t, kSector> sector{};
  // A file shorter than a sector is read only as far as it goes, so the length of this span, not
  // of the array, says which bytes exist.
  const auto first =
      std::span(sector).first(static_cast<std::size_t>(std::min<std::uint64_t>(kSector, size)));
  if (source.ReadAt(0, first) != Status::kOk) return Refused(NotAnImage::kUnreadable, size);
  // The reason to give if nothing else matches. It relies on the first standard format being the
  // smallest.
  const NotAnImage none =
      size < StandardFormats().front().Bytes() ? NotAnImage::kTooShort : NotAnImage::kNoFat;
  // Packed files are ruled out before the BPB is parsed, so that their bytes cannot be taken for
  // one.
  if (first.size() >= 4 && first[0] == 'P' && first[1] == 'K' && first[2] == 3 && first[3] == 4)
    return Refused(NotAnImage::kZipArchive, size);
  if (first.size() >= 2 && first[0] == 0x1F && first[1] == 0x8B) return Refused(NotAnImage::kGzip, size);
  bool truncated = false;
  if (const auto bpb = ParseBpb(first)) {
    if (const auto layout = LayoutOnDisk(source, *bpb, 0)) {
      // The fixed part (boot sector, FATs, root) must be there: that is what
      // every lookup reads first.
      if (layout->dataOffset <= size) {
        Recognised r;
        r.layout = layout;
        r.fromBpb = true;
        return r;
      }
      truncated = true;
    }
  } else if (first.size() == kSector && Le16(first, 0x0B) >= 512 && Le16(first, 0x16) == 0 &&
             Le32(first, 0x24) != 0 && IsMediaByte(first[0x15])) {
    // A zero 16-bit FAT size with a non-zero 32-bit one at 24h is how FAT32 describes itself.
    return Refused(NotAnImage::kFat32, size);
  }
  // This comes after the BPB, so a boot sector that describes a disk that fits is never searched
  // for partitions.
  if (auto partitioned = FromPartitionTable(source, first)) return *partitioned;
  if (const auto* format = StandardFormatOfSize(size)) {
    // A disk without a BPB (DOS 1) still begins its FAT with the media byte
    // and two FFh: the file must show that much of a FAT to be taken by its
    // size, and agree with the media byte of a boot sector that has one.
    const auto layout = LayoutOf(format->bpb);
    std::array<std::uint8_t, 3> fat{};
    if (layout && source.ReadAt(layout->fatOffset, fat) == Status::kOk && IsMediaByte(fat[0]) &&
        fat[1] == 0xFF && fat[2] == 0xFF && (!IsMediaByte(first[0x15]) || first[0x15] == fat[0])) {
      // fromBpb stays false: this layout rests on the size and three FAT bytes.
      Recognised r;
      r.layout = layout;
      return r;
    }
    return Refused(truncated ? NotAnImage::kTruncated : NotAnImage::kNoFatAtSize, size);
  }
  return Refused(truncated ? NotAnImage::kTruncated : none, size);
}

}  // namespace fi::fat
