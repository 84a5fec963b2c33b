/*
 * Opens a host folder or floppy image as a DOS disk medium, reads whole files off it and puts its
 * failures into words. OpenDisk yields either a medium or an error text; a DOS path then goes
 * through DiskPathOf to become the path that ReadDiskFile takes, and a status that is not ok can
 * be handed to DiskErrorText for the message.
 */
#include "tools/disk_media.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fat/image_file.hpp"
#include "platform/dos_names.hpp"
#include "platform/folder_medium.hpp"
#include "platform/image_medium.hpp"

namespace fi::tools {

// The tests run from cheap to costly, and the image is probed once the path is known to be a
// regular file. stat follows symbolic links, so a link to a folder opens as that folder.
OpenedDisk OpenDisk(const std::filesystem::path& path) {
  OpenedDisk d;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    d.error = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    d.medium = std::make_unique<platform::FolderMedium>(path);
  } else if (!S_ISREG(st.st_mode)) {
    d.error = "neither a folder nor a disk image";
  } else if (const fat::Probe probe = fat::ProbeImageFile(path); !probe.ok) {
    d.error = probe.why;
  } else {
    d.medium = platform::OpenImageMedium(path);
  }
  return d;
}

std::optional<platform::MediumPath> DiskPathOf(std::string_view dosPath) {
  auto split = platform::SplitDosPath(dosPath);
  // A path with a drive letter, one that does not split and one without parts give nullopt; the
  // rest is resolved from an empty starting path.
  if (!split || split->drive || split->parts.empty()) return std::nullopt;
  return platform::ResolveParts({}, split->parts);
}

std::string DiskErrorText(const platform::MediumStatus& status) {
  // A critical error goes before the plain DOS error, which is looked at when no critical one is
  // set.
  if (status.critical) {
    switch (*status.critical) {
      case platform::kCriticalWriteProtected:
        return "write-protected";
      case platform::kCriticalNotReady:
        return "no disk: the folder or image is not there";
      case platform::kCriticalDataError:
        return "data error: the FAT or a directory of the image is damaged";
      case platform::kCriticalUnknownMedium:
        return "not a disk image any more";
      case platform::kCriticalSectorNotFound:
        return "sector not found: the image ends before the data";
      case platform::kCriticalReadFault:
        return "read fault";
      default:
        return "disk error " + std::to_string(*status.critical);
    }
  }
  switch (status.error) {
    case platform::kFileNotFound:
      return "no such file";
    case platform::kPathNotFound:
      return "no such folder";
    case platform::kAccessDenied:
      return "access denied (a folder, or a file that cannot be read)";
    default:
      return "DOS error " + std::to_string(status.error);
  }
}

platform::MediumStatus ReadDiskFile(platform::Medium& disk, const platform::MediumPath& path,
                                    std::vector<std::uint8_t>& out) {
  out.clear();
  if (const auto present = disk.Present(); !present.ok()) return present;
  auto file = disk.Open(path, platform::OpenMode::kRead);
  if (!file.ok()) return file.status;
  std::vector<std::uint8_t> block(65536);
  for (;;) {
    // The bytes gathered so far are also the next file offset, so a short read is simply
    // continued; a read of zero bytes ends the file. With full blocks, 70000 bytes come as 65536,
    // 4464 and 0. On an error `out` keeps what was read before it.
    const auto r = file.value->ReadAt(out.size(), block);
    if (!r.ok()) return r.status;
    if (r.value == 0) return {};
    out.insert(out.end(), block.begin(), block.begin() + r.value);
  }
}

}  // namespace fi::tools
