#pragma once
// The distribution disks floppy-pak is given (--disk, check-script's DIR,
// list's DISK): a host folder, a floppy image, a ZIP of images or a floppy
// drive, read as the installer reads a drive, through the same media:
// folders jailed, images through the FAT reader.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/media.hpp"
#include "host/medium.hpp"
#include "unpack/streams.hpp"

namespace fi::host {

struct OpenedDisk {
  std::unique_ptr<host::Medium> medium;  // null when the path is no disk
  std::string error;                     // why not, in plain English
};
// A folder, or a file that is a disk image this reader takes (of a ZIP of
// several, the first).
OpenedDisk OpenDisk(const std::filesystem::path& path);

// Every disk the path stands for: one, or each image of a ZIP in order.
// Empty, with why, when it is no disk.
std::vector<OpenedMedium> OpenDisks(const std::filesystem::path& path, std::string& error);

// A file on a disk read as an archive is read from a host file: block by
// block where the archive reader asks, never whole, so what a damaged
// directory entry claims costs nothing. A read the disk fails delivers
// nothing, as the DOS read did, and is kept: the caller tells a disk error
// from damage to the archive by it.
class DiskArchiveInput final : public unpack::ArchiveInput {
 public:
  static MediumResult<std::unique_ptr<DiskArchiveInput>> Open(Medium& disk, const MediumPath& path);
  std::size_t Read(std::span<std::uint8_t> data) override;
  bool Seek(std::uint64_t offset) override;
  [[nodiscard]] std::uint64_t size() const { return size_; }
  // The first read that failed, if any did.
  [[nodiscard]] const std::optional<MediumStatus>& failure() const { return failure_; }

 private:
  DiskArchiveInput(std::unique_ptr<MediumFile> file, std::uint64_t size)
      : file_(std::move(file)), size_(size) {}
  std::unique_ptr<MediumFile> file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  std::optional<MediumStatus> failure_;
};

// A DOS path on a disk ("DATEN.PAK", "SUB\DATEN.PAK", "\SUB/X.PAK") as
// components from its root; nullopt for a drive letter, a name DOS cannot
// spell or a ".." above the root.
std::optional<host::MediumPath> DiskPathOf(std::string_view dosPath);

// What a failed disk operation means, in plain English ("no such file",
// "sector not found: the image ends before the data").
std::string DiskErrorText(const host::MediumStatus& status);

}  // namespace fi::host
