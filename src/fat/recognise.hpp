#pragma once
// Whether the bytes of a file or a drive are a disk DOS could read, and
// where on them its FATs, root directory and clusters lie.
#include <cstdint>
#include <optional>
#include <string>

#include "fat/geometry.hpp"
#include "fat/image_source.hpp"

namespace fi::fat {

// Why bytes are no disk image this reader takes.
enum class NotAnImage : std::uint8_t {
  kTooShort,     // smaller than the smallest floppy and no usable BPB
  kNoFat,        // neither a usable BPB nor a standard floppy size
  kNoFatAtSize,  // a standard floppy size, but no BPB and no FAT either
  kTruncated,    // a BPB whose FATs and root directory lie past the end
  kZipArchive,   // a packed image: a ZIP archive
  kGzip,         // a packed image: gzip
  kPartitions,   // a partition table without exactly one FAT12/16 partition
  kFat32,        // a FAT32 volume
  kUnreadable,   // the first sector could not be read
};

struct Recognised {
  std::optional<Layout> layout;  // its offsets from the start of the bytes
  NotAnImage why = NotAnImage::kNoFat;
  std::string text;                // why, in one line of plain English
  bool fromBpb = false;            // false: taken from the size alone
  std::uint64_t volumeOffset = 0;  // where the volume begins (a partition)
};

// A usable BPB wins (at the start, or in the one FAT12/16 partition of a
// partition table); otherwise bytes of exactly a standard floppy size have
// that format's layout, as DOS's disk drivers assumed for disks without a
// BPB, provided the FAT's first entry there is the media byte a FAT begins
// with. The FATs and the root directory must lie inside; clusters past the
// end are sectors not found.
//
// A root directory of a size that fills no whole sector (224 entries in
// 2,048-byte sectors) is ambiguous: DOS's rule rounds its sectors up, but
// no DOS formatted such a disk; the tools that write files onto them
// (mtools) round down. The disk's own subdirectories decide where its
// clusters begin, and without any the rounding down is taken.
Recognised Recognise(ImageSource& source);

std::string NotAnImageText(NotAnImage why, std::uint64_t bytes);

}  // namespace fi::fat
