#pragma once
// A ZIP that holds the disks of a set: every floppy image inside it (raw
// sectors, ImageDisk or Teledisk), in natural name order ("Disk 1 of 3",
// "disk2", "disk10" after "disk9"), read into memory (a floppy is at most
// a few megabytes) and never written to the host. Members are unpacked with
// zlib (deflate) or the installer's own decoders (shrink, reduce, implode),
// their CRC-32 checked. Members that are no image (a README) are passed
// over; a member named as an image that is none, and a ZIP with no image,
// are errors.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fat/volume.hpp"

namespace fi::host {

bool LooksLikeZip(std::span<const std::uint8_t> first);

// "disk2" before "disk10", case aside, blanks and digits as a person reads
// them.
bool NaturalLess(std::string_view a, std::string_view b);

struct ZipImage {
  std::string name;  // the member's name in the ZIP, as stored (code page 437)
  std::shared_ptr<fat::ImageSource> sectors;
};
struct ZipSet {
  std::vector<ZipImage> images;  // in natural name order
  std::string error;             // empty when the ZIP is a set
};
ZipSet ReadZipSet(const std::filesystem::path& zip);
// The same over the ZIP's bytes (fuzzing, tests).
ZipSet ReadZipSet(std::span<const std::uint8_t> zip);

}  // namespace fi::host
