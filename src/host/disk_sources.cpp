/*
 * Provides a floppy's sectors from a raw file, a recorded image, memory or a block device, all
 * behind the DiskSource interface. Look returns a number that identifies the disk now present, and
 * Sectors hands out the image to read from; a different number stands for a different disk. The
 * file sources go back to their path on every call, while the device's Sectors returns what its
 * last Look opened, so there Look has to come first. Conditions such as a missing disk or an
 * undecodable image are reported as critical-error codes.
 */
#include "host/disk_sources.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "fat/imd.hpp"
#include "fat/sector_image.hpp"
#include "fat/td0.hpp"
#include "host/descriptors.hpp"
#include "host/image_file.hpp"

namespace fi::host {

namespace {

// A file of a recorded image is read whole; a floppy's, packed or not, is
// far smaller than this.
constexpr std::uint64_t kMaxRecordedFile = 16U << 20;

// Folds one value into a running hash. The result depends on the order of the calls, so callers
// must feed the fields in a fixed order; unsigned overflow simply wraps.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  return h;
}

// Identifies a file by device, inode, size and modification time without reading its contents, so
// rewriting it in place or merely touching it also makes it another disk. stat follows symbolic
// links, so a link turned to another file is noticed too. Anything but a regular file is reported
// as no disk.
MediumResult<std::uint64_t> FileIdentity(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return {0, MediumStatus::Critical(kCriticalNotReady)};
  std::uint64_t h = Mix(0, st.st_dev);
  h = Mix(h, st.st_ino);
  h = Mix(h, static_cast<std::uint64_t>(st.st_size));
  // The time is combined into nanoseconds, so 5 s and 7 ns give 5,000,000,007, and two writes
  // within one second can still differ.
  h = Mix(h, static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec);
  return {h, {}};
}

class RawFile final : public DiskSource {
 public:
  explicit RawFile(std::filesystem::path path) : path_(std::move(path)) {}
  MediumResult<std::uint64_t> Look() override { return FileIdentity(path_); }
  MediumResult<std::shared_ptr<fat::ImageSource>> Sectors() override {
    std::shared_ptr<fat::ImageSource> file = FileImage::Open(path_);
    if (!file) return {nullptr, MediumStatus::Critical(kCriticalNotReady)};
    return {std::move(file), {}};
  }

 private:
  std::filesystem::path path_;
};

class RecordedFile final : public DiskSource {
 public:
  explicit RecordedFile(std::filesystem::path path) : path_(std::move(path)) {}
  MediumResult<std::uint64_t> Look() override { return FileIdentity(path_); }
  MediumResult<std::shared_ptr<fat::ImageSource>> Sectors() override {
    const auto file = FileImage::Open(path_);
    if (!file) return {nullptr, MediumStatus::Critical(kCriticalNotReady)};
    // The limit, 16,777,216 bytes, is checked before the buffer is allocated, so an oversized file
    // costs no memory.
    if (file->Size() > kMaxRecordedFile) return {nullptr, MediumStatus::Critical(kCriticalUnknownMedium)};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->Size()));
    if (file->ReadAt(0, bytes) != fat::Status::kOk)
      return {nullptr, MediumStatus::Critical(kCriticalReadFault)};
    std::string why;
    // The decoder's reason is dropped here; the caller sees only an unknown medium.
    auto sectors = DecodeRecordedImage(bytes, why);
    if (!sectors) return {nullptr, MediumStatus::Critical(kCriticalUnknownMedium)};
    return {std::move(sectors), {}};
  }

 private:
  std::filesystem::path path_;
};

// The identity is fixed at construction, so this disk never appears to have been swapped, and
// every call to Sectors shares the same image.
class InMemory final : public DiskSource {
 public:
  InMemory(std::shared_ptr<fat::ImageSource> sectors, std::uint64_t identity)
      : sectors_(std::move(sectors)), identity_(identity) {}
  MediumResult<std::uint64_t> Look() override { return {identity_, {}}; }
  MediumResult<std::shared_ptr<fat::ImageSource>> Sectors() override { return {sectors_, {}}; }

 private:
  std::shared_ptr<fat::ImageSource> sectors_;
  std::uint64_t identity_;
};

// The sectors of the disk in a drive, through the descriptor it was opened
// with.
class DeviceSectors final : public fat::ImageSource {
 public:
  DeviceSectors(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  [[nodiscard]] std::uint64_t Size() const override { return size_; }
  fat::Status ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const Transfer t = ReadAllAt(fd_.get(), out, offset);
    if (!t.ok()) return fat::Status::kReadFault;
    // A read that ends early without an error has reached the end of the device, which counts as a
    // missing sector and not as a read fault.
    return t.done == out.size() ? fat::Status::kOk : fat::Status::kSectorNotFound;
  }

 private:
  UniqueFd fd_;
  std::uint64_t size_;
};

class Device final : public DiskSource {
 public:
  explicit Device(std::filesystem::path path) : path_(std::move(path)) {}

  MediumResult<std::uint64_t> Look() override {
    // The previous disk is let go first, so when any later step fails, Sectors reports no disk
    // instead of the old one. An image already handed out keeps its own descriptor open through
    // the shared pointer.
    opened_.reset();
    UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return {0, Failure(errno)};
    std::uint64_t size = 0;
    if (::ioctl(fd.get(), BLKGETSIZE64, &size) != 0) return {0, Failure(errno)};
    if (size == 0) return {0, MediumStatus::Critical(kCriticalNotReady)};
    std::array<std::uint8_t, 512> boot{};
    const Transfer t = ReadAllAt(fd.get(), boot, 0);
    if (!t.ok()) return {0, Failure(t.error)};
    if (t.done != boot.size()) return {0, MediumStatus::Critical(kCriticalNotReady)};
    std::uint64_t h = Mix(0, size);
    // Size and boot sector make up the whole identity; no other sector is read at a look.
    for (const std::uint8_t b : boot) h = Mix(h, b);
    // The descriptor that read the boot sector moves into the image, so later reads use the same
    // opening of the drive.
    opened_ = std::make_shared<DeviceSectors>(std::move(fd), size);
    return {h, {}};
  }

  MediumResult<std::shared_ptr<fat::ImageSource>> Sectors() override {
    if (!opened_) return {nullptr, MediumStatus::Critical(kCriticalNotReady)};
    return {opened_, {}};
  }

 private:
  static MediumStatus Failure(int err) {
    if (err == ENOMEDIUM || err == ENXIO || err == ENODEV || err == ENOENT)
      return MediumStatus::Critical(kCriticalNotReady);
    // EIO: the sector cannot be read, a read fault; the rest (EACCES) the
    // refusals DOS gives.
    return StatusOfErrno(err, false, kFileNotFound);
  }

  std::filesystem::path path_;
  std::shared_ptr<DeviceSectors> opened_;
};

}  // namespace

std::shared_ptr<fat::ImageSource> DecodeRecordedImage(std::span<const std::uint8_t> file, std::string& why) {
  const bool imd = fat::LooksLikeImd(file);
  // Whatever does not look like ImageDisk goes to the Teledisk reader, whose error then becomes
  // the reason. On success the caller's string is left untouched.
  auto laid = imd ? fat::ReadImd(file) : fat::ReadTd0(file);
  if (!laid.image) {
    why = laid.error;
    return nullptr;
  }
  return std::make_shared<fat::SectorImageSource>(std::move(*laid.image));
}

std::unique_ptr<DiskSource> RawImageFile(const std::filesystem::path& path) {
  return std::make_unique<RawFile>(path);
}
std::unique_ptr<DiskSource> RecordedImageFile(const std::filesystem::path& path) {
  return std::make_unique<RecordedFile>(path);
}
std::unique_ptr<DiskSource> MemoryDisk(std::shared_ptr<fat::ImageSource> sectors, std::uint64_t identity) {
  return std::make_unique<InMemory>(std::move(sectors), identity);
}
std::unique_ptr<DiskSource> BlockDevice(const std::filesystem::path& path) {
  return std::make_unique<Device>(path);
}

}  // namespace fi::host
