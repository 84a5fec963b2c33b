#pragma once
// The distribution's disks as the checker looks names up on them: the
// disks in the order given (disk n is the n-th), each a folder or an image
// opened as the installer opens a drive's medium.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/medium.hpp"

namespace fi::check {

// A DOS path below a disk's root. The checker does not know SourcePath,
// so a drive and a leading "\" are dropped; nullopt for what names no file.
struct DiskPath {
  std::vector<std::string> directories;
  std::string last;
};
std::optional<DiskPath> SplitDiskPath(std::string_view dosPath);

class DiskFiles {
 public:
  explicit DiskFiles(const std::vector<std::filesystem::path>& disks);

  // A file on one disk of the set.
  struct Found {
    std::size_t disk = 0;  // 0 the first
    host::MediumPath path;
  };
  // The files on any disk that the path names; a wildcard pattern in the
  // last part matches as find first/next matches. A disk that cannot be
  // read there has none. Asked once per path: the disks do not change
  // while they are checked.
  const std::vector<Found>& Find(std::string_view dosPath);

  [[nodiscard]] std::size_t size() const { return disks_.size(); }
  [[nodiscard]] bool empty() const { return disks_.empty(); }
  // The disk as given.
  [[nodiscard]] const std::string& Name(std::size_t disk) const { return disks_[disk].name; }
  [[nodiscard]] host::Medium& Medium(std::size_t disk) const { return *disks_[disk].medium; }

 private:
  struct Disk {
    std::string name;
    std::unique_ptr<host::Medium> medium;
  };
  std::vector<Disk> disks_;
  std::map<std::string, std::vector<Found>> found_;
};

}  // namespace fi::check
