#pragma once
// The distribution's disks as the installer's drive A: holds them: the disks
// in the order given (disk n is the n-th), one in the drive at a time, each
// a folder or an image opened as the installer opens a drive's medium, and
// searched and read through the same DOS calls (find first/next with its
// attribute mask, 8.3 names, device names, case twins).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/dos.hpp"
#include "host/medium.hpp"

namespace fi::host {
class HostDos;
}

namespace fi::check {

// A DOS path below a disk's root. The checker does not know SourcePath,
// so a drive and a leading "\" are dropped; nullopt for what names no file.
struct DiskPath {
  std::vector<std::string> directories;
  std::string last;
};
std::optional<DiskPath> SplitDiskPath(std::string_view dosPath);

// What opening a file reaches: every file of the name, hidden and system
// ones too.
inline constexpr std::uint8_t kOpenReaches = host::kFindFilesMask | host::kAttrHidden | host::kAttrSystem;

class DiskFiles {
 public:
  explicit DiskFiles(const std::vector<std::filesystem::path>& disks);
  ~DiskFiles();
  DiskFiles(const DiskFiles&) = delete;
  DiskFiles& operator=(const DiskFiles&) = delete;

  // A file on one disk of the set.
  struct Found {
    std::size_t disk = 0;  // 0 the first
    host::MediumPath path;
    std::uint32_t size = 0;
    std::uint8_t attribute = 0;
  };
  // What a search of the source directory (a disk's root) for the name or
  // pattern finds on each disk of the set, in disk order: with
  // kFindFilesMask what a C line copies; with hidden and system files too,
  // what opening a file (a P line's archive) reaches. Asked once per path:
  // the disks do not change while they are checked.
  const std::vector<Found>& Find(std::string_view dosPath, std::uint8_t attributes = host::kFindFilesMask);
  // The same on one disk.
  const std::vector<Found>& FindOn(std::size_t disk, std::string_view dosPath,
                                   std::uint8_t attributes = host::kFindFilesMask);

  // The whole of a file, opened and read as the installer reads it.
  host::MediumStatus Read(std::size_t disk, const host::MediumPath& path, std::vector<std::uint8_t>& out);

  // Disks beyond the ninth: no DISK line's disk character names them.
  [[nodiscard]] std::size_t size() const { return names_.size(); }
  [[nodiscard]] bool empty() const { return names_.empty(); }
  // The disk as given.
  [[nodiscard]] const std::string& Name(std::size_t disk) const { return names_[disk]; }
  // Whether two disks of the set are one, given twice.
  [[nodiscard]] bool Same(std::size_t a, std::size_t b) const;
  // The disks given again: each with the earlier disk it is.
  [[nodiscard]] const std::vector<std::pair<std::size_t, std::size_t>>& Repeats() const { return repeats_; }

 private:
  void Insert(std::size_t disk);

  std::unique_ptr<host::HostDos> dos_;
  std::vector<std::string> names_;
  std::vector<std::pair<std::size_t, std::size_t>> repeats_;
  std::map<std::pair<std::string, std::uint8_t>, std::vector<Found>> found_;
  std::map<std::tuple<std::size_t, std::string, std::uint8_t>, std::vector<Found>> foundOn_;
  std::optional<std::uint8_t> critical_;  // of the last DOS call that failed on the device
};

}  // namespace fi::check
