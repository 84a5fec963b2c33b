// Disk images through the FAT reader as the image medium uses it: the boot
// sector, the partition table, the FAT and the directories are all taken
// from the input, and every directory and file reachable from the root is
// read.
#include "fat/volume.hpp"
#include "volume_walk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fi::fat::MemoryImage image(std::span(data, size));
  fi::fuzz::WalkVolume(image);
  return 0;
}
