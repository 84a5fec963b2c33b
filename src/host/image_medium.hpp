#pragma once
// A floppy disk image as a disk: a host file of raw FAT12/FAT16 sectors,
// read through the FAT reader (fat/volume.hpp) and never written.
//
// The image is a write-protected disk: whatever would change it (a write, a
// new file or directory, a deletion, a new date stamp) is critical error 0,
// after the checks DOS makes before it touches the disk (a missing
// directory is still "path not found", an existing name still "access
// denied"). Damage found while reading is what a drive reports for it: a
// sector past the end of the file is "sector not found" (8), a damaged FAT
// or directory a data error (4), a failing host read a read fault (11).
//
// The path is looked at before every operation, as DOS asks the drive: an
// image that is no longer there is a drive without a disk (2), one that is
// there but no longer a disk image an unknown medium (7), and a file that
// was replaced is read afresh, as a disk that was changed. Names are the
// 8.3 names of the directory slots, upper-cased; a slot whose name DOS
// could not spell (a blank or a wildcard inside it) is as invisible as a
// long name on a host folder.
#include <filesystem>
#include <memory>

#include "host/medium.hpp"

namespace fi::host {

std::unique_ptr<Medium> OpenImageMedium(const std::filesystem::path& image);

}  // namespace fi::host
