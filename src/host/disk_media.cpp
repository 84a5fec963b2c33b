/*
 * Opens host paths as disks, feeds a file on a disk to the archive reader, and puts failed
 * operations into words. OpenDisk and OpenDisks both ask WhyNoMedium first and open the path only
 * when it returns no reason. DiskArchiveInput keeps its own position and the first failed status,
 * which DiskErrorText can then describe.
 */
#include "host/disk_media.hpp"

#include "dos/paths.hpp"
#include "host/media.hpp"

namespace fi::host {

OpenedDisk OpenDisk(const std::filesystem::path& path) {
  OpenedDisk d;
  d.error = WhyNoMedium(path);
  if (d.error.empty()) d.medium = OpenMedium(path);
  return d;
}

std::vector<OpenedMedium> OpenDisks(const std::filesystem::path& path, std::string& error) {
  error = WhyNoMedium(path);
  if (!error.empty()) return {};
  return OpenMedia(path);
}

// The disk's presence is checked before the file is opened, so a missing disk is reported with its
// own status. The size is taken once, here, and stays fixed for the life of the object.
MediumResult<std::unique_ptr<DiskArchiveInput>> DiskArchiveInput::Open(Medium& disk, const MediumPath& path) {
  if (const auto present = disk.Present(); !present.ok()) return {nullptr, present};
  auto file = disk.Open(path, OpenMode::kRead);
  if (!file.ok()) return {nullptr, file.status};
  const std::uint64_t size = file.value->Size();
  return {std::unique_ptr<DiskArchiveInput>(new DiskArchiveInput(std::move(file.value), size)), {}};
}

std::size_t DiskArchiveInput::Read(std::span<std::uint8_t> data) {
  const auto got = file_->ReadAt(position_, data);
  if (!got.ok()) {
    // Later failures do not replace the first. The position stays where it was, so another Read
    // tries the same offset again.
    if (!failure_) failure_ = got.status;
    return 0;
  }
  position_ += got.value;
  return got.value;
}

bool DiskArchiveInput::Seek(std::uint64_t offset) {
  // The offset is not compared with the size; a position past the end shows its effect at the next
  // Read.
  position_ = offset;
  return true;
}

std::optional<host::MediumPath> DiskPathOf(std::string_view dosPath) {
  const auto path = dos::Path::Parse(dosPath);
  if (!path || path->drive || path->components.empty()) return std::nullopt;
  // Resolving against an empty directory means starting at the root: "SUB\..\X.PAK" comes out as
  // the single component X.PAK.
  auto resolved = path->Resolved({});
  if (!resolved) return std::nullopt;
  return std::move(resolved->components);
}

std::string DiskErrorText(const host::MediumStatus& status) {
  // A critical code takes precedence over the DOS error. The test is for presence, not for a
  // nonzero value, because DOS numbers write-protected as 0.
  if (status.critical) {
    switch (*status.critical) {
      case host::kCriticalWriteProtected:
        return "write-protected";
      case host::kCriticalNotReady:
        return "no disk: the folder or image is not there";
      case host::kCriticalDataError:
        return "data error: the FAT or a directory of the image is damaged";
      case host::kCriticalUnknownMedium:
        return "not a disk image any more";
      case host::kCriticalSectorNotFound:
        return "sector not found: the image ends before the data";
      case host::kCriticalReadFault:
        return "read fault";
      default:
        return "disk error " + std::to_string(*status.critical);
    }
  }
  switch (status.error) {
    case host::kFileNotFound:
      return "no such file";
    case host::kPathNotFound:
      return "no such folder";
    case host::kAccessDenied:
      return "access denied (a folder, or a file that cannot be read)";
    default:
      return "DOS error " + std::to_string(status.error);
  }
}

}  // namespace fi::host
