#pragma once
// Disk images as host files: the source the FAT reader reads, and the check
// the start-up and floppy-pak make before they take a file for a disk.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "fat/volume.hpp"

namespace fi::host {

// An image file opened for reading. The size is taken when it is opened: a
// file that shrinks afterwards fails its reads (a read fault) rather than
// being read past its new end.
class FileImage final : public fat::ImageSource {
 public:
  // nullptr with errno set when the file cannot be opened or is no regular
  // file (a FIFO or a device would block or never end).
  static std::unique_ptr<FileImage> Open(const std::filesystem::path& path);
  ~FileImage() override;
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;
  [[nodiscard]] std::uint64_t Size() const override { return size_; }
  fat::Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  FileImage(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};

// Whether a host file is a disk image this reader takes, and if not, why,
// in one line of plain English ("not a floppy disk image: ...", "a ZIP
// archive, not a disk image: ..."). Reads the first sector and the FAT.
struct Probe {
  bool ok = false;
  std::string why;  // empty when ok
};
Probe ProbeImageFile(const std::filesystem::path& path);

}  // namespace fi::host
