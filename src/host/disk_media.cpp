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

std::optional<host::MediumPath> DiskPathOf(std::string_view dosPath) {
  const auto path = dos::Path::Parse(dosPath);
  if (!path || path->drive || path->components.empty()) return std::nullopt;
  auto resolved = path->Resolved({});
  if (!resolved) return std::nullopt;
  return std::move(resolved->components);
}

std::string DiskErrorText(const host::MediumStatus& status) {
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

host::MediumStatus ReadDiskFile(host::Medium& disk, const host::MediumPath& path,
                                std::vector<std::uint8_t>& out) {
  out.clear();
  if (const auto present = disk.Present(); !present.ok()) return present;
  auto file = disk.Open(path, host::OpenMode::kRead);
  if (!file.ok()) return file.status;
  std::vector<std::uint8_t> block(65536);
  for (;;) {
    const auto r = file.value->ReadAt(out.size(), block);
    if (!r.ok()) return r.status;
    if (r.value == 0) return {};
    out.insert(out.end(), block.begin(), block.begin() + r.value);
  }
}

}  // namespace fi::host
