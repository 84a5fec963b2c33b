// Teledisk files through the TD0 reader (and its unpacking of "advanced
// compression"), and the disk they lay out through the FAT reader. The
// header's CRC is made right for the input, or nothing past it is reached.
#include <cstdlib>
#include <vector>

#include "fat/td0.hpp"
#include "volume_walk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  if (file.size() >= 12) {
    const auto crc = fi::fat::Crc16A097(std::span(file).first(10));
    file[10] = static_cast<std::uint8_t>(crc);
    file[11] = static_cast<std::uint8_t>(crc >> 8);
  }
  auto laid = fi::fat::ReadTd0(file);
  if (!laid.image) return 0;
  if (laid.image->bytes.size() > fi::fat::kMaxFloppyBytes) std::abort();
  fi::fat::SectorImageSource source(std::move(*laid.image));
  fi::fuzz::WalkVolume(source);
  return 0;
}
