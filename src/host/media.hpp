#pragma once
// What a host path given for a drive is, and the media that read it: the
// one place that decides it, for the installer's drives and floppy-pak's
// disks alike.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/medium.hpp"

namespace fi::host {

enum class MediumKind : std::uint8_t {
  kFolder,   // a host folder (folder_medium.hpp)
  kFile,     // a regular file: an image, a ZIP of images, or none of these
  kDevice,   // a block device: a floppy drive
  kMissing,  // nothing there
  kOther,    // a FIFO, a socket, a character device; or the path cannot be looked at
};
// Looks at the path itself (following a symbolic link to what it names).
MediumKind KindOfPath(const std::filesystem::path& path);

// Whether the path is a medium this host reads: a folder that can be read;
// a file that is a floppy disk image (raw sectors, also in a partition;
// ImageDisk; Teledisk) or a ZIP of them; a floppy drive (with a disk that
// DOS could read, or none yet). Empty when it is; otherwise what it is
// instead, in plain English ("no such folder or file", "not a floppy disk
// image: ...", "an HFE image: ...").
std::string WhyNoMedium(const std::filesystem::path& path);

// Whether a file is a disk image or a ZIP of them (a DOS word that names
// one was meant for --drive).
bool IsDiskFile(const std::filesystem::path& path);

// The media a path of a drive's set stands for, each with how the user
// gave it: one for a folder, an image or a drive, one per image for a ZIP.
// A path that is not there (yet) is a folder: a drive without a disk until
// it is, or, with createOnUse, made when the disk is first used, as the
// per-user C: is.
struct OpenedMedium {
  std::unique_ptr<Medium> medium;
  std::string label;   // the path as given; of a ZIP's image, "PATH:NAME"
  std::string member;  // of a ZIP, the image's name in it (UTF-8)
};
std::vector<OpenedMedium> OpenMedia(const std::filesystem::path& path, bool createOnUse = false);
// The first of them (floppy-pak's disks where one is meant).
std::unique_ptr<Medium> OpenMedium(const std::filesystem::path& path, bool createOnUse = false);

}  // namespace fi::host
