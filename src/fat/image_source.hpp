#pragma once
// The bytes of a disk as the FAT reader takes them, from wherever they
// come (a host file, a floppy drive, an image decoded into memory), and how
// a read of them ended, in the terms of a floppy drive.
#include <cstdint>
#include <span>

namespace fi::fat {

enum class Status : std::uint8_t {
  kOk,
  kSectorNotFound,  // the sector lies past the end of the image
  kBadSector,       // the FAT or a directory is damaged (a chain that loops,
                    // leaves the disk or ends before its file, a cluster
                    // number out of range), or the sector could not be read
                    // when the disk was imaged
  kReadFault,       // the host could not read the image
};

const char* StatusText(Status status);

// ReadAt is only asked for ranges inside Size().
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  [[nodiscard]] virtual std::uint64_t Size() const = 0;
  virtual Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemoryImage final : public ImageSource {
 public:
  explicit MemoryImage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  [[nodiscard]] std::uint64_t Size() const override { return bytes_.size(); }
  Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace fi::fat
