#pragma once
// What a host path given for a drive is, and the medium that reads it: the
// one place that decides it, for the installer's drives and floppy-pak's
// disks alike.
#include <filesystem>
#include <memory>
#include <string>

#include "host/medium.hpp"

namespace fi::host {

enum class MediumKind : std::uint8_t {
  kFolder,   // a host folder (folder_medium.hpp)
  kImage,    // a regular file, read as a floppy disk image (image_medium.hpp)
  kMissing,  // nothing there
  kOther,    // a FIFO, a socket, a device; or the path cannot be looked at
};
// Looks at the path itself (following a symbolic link to what it names).
MediumKind KindOfPath(const std::filesystem::path& path);

// Whether the path is a medium this host reads: a folder that can be read,
// or a file that is a floppy disk image. Empty when it is; otherwise what it
// is instead, in plain English ("no such folder or file", "not a floppy
// disk image: ...").
std::string WhyNoMedium(const std::filesystem::path& path);

// The medium for a path of a drive's set. A path that is not there (yet) is
// a folder: a drive without a disk until it is, or, with createOnUse, made
// when the disk is first used, as the per-user C: is.
std::unique_ptr<Medium> OpenMedium(const std::filesystem::path& path, bool createOnUse = false);

}  // namespace fi::host
