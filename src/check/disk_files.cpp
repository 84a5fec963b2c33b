#include "check/disk_files.hpp"

#include "dos/names.hpp"
#include "dos/paths.hpp"
#include "dos/upper_case.hpp"
#include "host/disk_media.hpp"

namespace fi::check {

namespace {

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace

std::optional<DiskPath> SplitDiskPath(std::string_view dosPath) {
  auto split = dos::SplitDosPath(dosPath);
  if (!split || split->parts.empty() || split->trailingSeparator) return std::nullopt;
  DiskPath path;
  path.last = split->parts.back();
  split->parts.pop_back();
  auto directories = dos::ResolveParts({}, split->parts);
  if (!directories) return std::nullopt;
  path.directories = std::move(*directories);
  return path;
}

DiskFiles::DiskFiles(const std::vector<std::filesystem::path>& disks) {
  for (const auto& path : disks) disks_.push_back({path.string(), host::OpenDisk(path).medium});
}

const std::vector<DiskFiles::Found>& DiskFiles::Find(std::string_view dosPath) {
  const auto known = found_.find(std::string(dosPath));
  if (known != found_.end()) return known->second;
  std::vector<Found>& found = found_[std::string(dosPath)];
  const auto path = SplitDiskPath(dosPath);
  if (!path) return found;
  const bool pattern = HasWildcard(path->last);
  const auto wanted = pattern ? std::optional<std::string>() : dos::CanonicalDosName(path->last);
  if (!pattern && !wanted) return found;
  for (std::size_t d = 0; d < disks_.size(); ++d) {
    host::Medium* medium = disks_[d].medium.get();
    if (medium == nullptr || !medium->Present().ok()) continue;
    const auto listing = medium->List(path->directories);
    if (!listing.ok()) continue;
    for (const auto& entry : listing.value) {
      if (entry.directory()) continue;
      if (pattern ? dos::MatchesFindPattern(path->last, entry.name) : entry.name == dos::UpperDos(*wanted)) {
        Found f{d, path->directories};
        f.path.push_back(entry.name);
        found.push_back(std::move(f));
      }
    }
  }
  return found;
}

}  // namespace fi::check
