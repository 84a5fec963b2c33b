#pragma once
// What holds a floppy's sectors for an image medium (image_medium.hpp).
#include <filesystem>
#include <memory>
#include <string>

#include "fat/volume.hpp"
#include "host/image_medium.hpp"

namespace fi::host {

// A host file of raw sectors, looked at by its identity: a file replaced by
// another is another disk; one that is gone, no disk.
std::unique_ptr<DiskSource> RawImageFile(const std::filesystem::path& path);
// A host file of an ImageDisk or Teledisk image, decoded whenever another
// file is there.
std::unique_ptr<DiskSource> RecordedImageFile(const std::filesystem::path& path);
// Sectors already in memory (an image read out of a ZIP): always in.
std::unique_ptr<DiskSource> MemoryDisk(std::shared_ptr<fat::ImageSource> sectors, std::uint64_t identity);
// A floppy drive (or any block device), opened read-only at every look so
// that a disk swapped at a prompt is seen: a changed boot sector (which
// holds the serial number) is a new disk, as DOS checked; no medium
// (ENOMEDIUM, ENXIO, a size of 0) is a drive without a disk; a sector that
// cannot be read (EIO) a read fault.
std::unique_ptr<DiskSource> BlockDevice(const std::filesystem::path& path);

// An ImageDisk or Teledisk image decoded; nullptr and why not.
std::shared_ptr<fat::ImageSource> DecodeRecordedImage(std::span<const std::uint8_t> file, std::string& why);

}  // namespace fi::host
