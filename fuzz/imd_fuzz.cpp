// ImageDisk files through the IMD reader, and the disk they lay out
// through the FAT reader, every file read.
#include <cstdlib>

#include "fat/imd.hpp"
#include "volume_walk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto laid = fi::fat::ReadImd(std::span(data, size));
  if (!laid.image) return 0;
  if (laid.image->bytes.size() > fi::fat::kMaxFloppyBytes ||
      laid.image->unreadable.size() * laid.image->sectorSize != laid.image->bytes.size())
    std::abort();
  fi::fat::SectorImageSource source(std::move(*laid.image));
  fi::fuzz::WalkVolume(source);
  return 0;
}
