// ZIPs of disk images through the ZIP set reader: the directory, the local
// headers and every method's data taken from the input, each image found
// read through the FAT reader.
#include <cstdlib>

#include "host/zip_set.hpp"
#include "volume_walk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto set = fi::host::ReadZipSet(std::span(data, size));
  if (set.images.empty() != !set.error.empty()) std::abort();
  for (auto& image : set.images) fi::fuzz::WalkVolume(*image.sectors);
  return 0;
}
