#pragma once
// The distribution disks floppy-pak is given (--disk, check-script's DIR):
// a host folder or a floppy image, read as the installer reads a drive,
// through the same media: folders jailed, images through the FAT reader.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/medium.hpp"

namespace fi::host {

struct OpenedDisk {
  std::unique_ptr<host::Medium> medium;  // null when the path is no disk
  std::string error;                     // why not, in plain English
};
// A folder, or a file that is a disk image this reader takes.
OpenedDisk OpenDisk(const std::filesystem::path& path);

// A DOS path on a disk ("DATEN.PAK", "SUB\DATEN.PAK", "\SUB/X.PAK") as
// components from its root; nullopt for a drive letter, a name DOS cannot
// spell or a ".." above the root.
std::optional<host::MediumPath> DiskPathOf(std::string_view dosPath);

// What a failed disk operation means, in plain English ("no such file",
// "sector not found: the image ends before the data").
std::string DiskErrorText(const host::MediumStatus& status);

// A whole file off the disk. The buffer grows as the data comes, so a size
// in a damaged directory entry costs no more memory than the disk holds.
host::MediumStatus ReadDiskFile(host::Medium& disk, const host::MediumPath& path,
                                std::vector<std::uint8_t>& out);

}  // namespace fi::host
