#pragma once
// A floppy disk as a medium, read through the FAT reader (fat/volume.hpp)
// and never written, whatever holds its sectors: an image file of raw
// sectors, an ImageDisk or Teledisk file, an image inside a ZIP, or a
// floppy drive (disk_sources.hpp).
//
// The disk is write-protected: whatever would change it (a write, a new
// file or directory, a deletion, a new date stamp) is critical error 0,
// after the checks DOS makes before it touches the disk (a missing
// directory is still "path not found", an existing name still "access
// denied"). Damage found while reading is what a drive reports for it: a
// sector past the end of the image is "sector not found" (8), a damaged FAT
// or directory, or a sector the image marks unreadable, a data error (4),
// a failing host read a read fault (11).
//
// The source is looked at before every operation, as DOS asks the drive: no
// disk there is a drive without a disk (2), one that is there but no disk
// DOS could read an unknown medium (7), and another disk than before is read
// afresh, as a changed disk. Names are the 8.3 names of the directory
// slots, upper-cased, blanks inside a name kept as DOS lists them; a slot
// whose name DOS could not spell (a wildcard or a control character in it)
// is as invisible as a long name on a host folder.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "fat/volume.hpp"
#include "host/medium.hpp"

namespace fi::host {

// Where an image medium's sectors come from.
class DiskSource {
 public:
  virtual ~DiskSource() = default;
  // What is in the drive now: a value that stays the same while the same
  // disk is in, or critical error 2 when there is none.
  virtual MediumResult<std::uint64_t> Look() = 0;
  // The sectors of the disk the last Look saw.
  virtual MediumResult<std::shared_ptr<fat::ImageSource>> Sectors() = 0;
};

std::unique_ptr<Medium> OpenImageMedium(std::unique_ptr<DiskSource> source);
// An image file of raw sectors.
std::unique_ptr<Medium> OpenImageMedium(const std::filesystem::path& image);

// What a read status of the FAT reader is to DOS.
MediumStatus StatusOfFat(fat::Status status);

}  // namespace fi::host
