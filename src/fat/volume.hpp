#pragma once
// Reading a FAT12/FAT16 disk image: directories, FAT chains, file data and
// free space. Nothing here trusts the image: every cluster number is checked
// against the disk, every chain is walked with a record of the clusters it
// has seen, and every read is bounded by the image's size, so a damaged image
// yields a status and never a crash, a hang or a read outside it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fat/geometry.hpp"
#include "fat/image_source.hpp"
#include "fat/recognise.hpp"

namespace fi::fat {

// One directory entry as DOS sees it.
struct DirEntry {
  std::string name;  // "NAME.EXT" or "NAME": the stored code page 437 bytes, padding dropped
  std::uint8_t attributes = 0;
  std::uint16_t time = 0;  // DOS packed
  std::uint16_t date = 0;
  std::uint32_t firstCluster = 0;
  std::uint32_t size = 0;
  std::uint64_t slotOffset = 0;  // where the slot lies in the image: which file it is
  [[nodiscard]] bool IsDirectory() const { return (attributes & 0x10) != 0; }
};

// The entry of a 32-byte directory slot, or nullopt for a slot DOS passes
// over: deleted (E5h), a long-name part (attributes 0Fh), the volume label,
// "." and "..". *end is set at the slot that ends the directory (first byte 0).
std::optional<DirEntry> ParseDirSlot(std::span<const std::uint8_t, 32> slot, bool* end);

class Volume {
 public:
  struct Opened {
    std::unique_ptr<Volume> volume;
    Status status = Status::kOk;  // when the volume is there but its FAT could not be read
    std::optional<NotAnImage> notAnImage;
    std::string why;  // with notAnImage: in plain English
  };
  // Recognises the image and reads its first FAT, as far as the clusters
  // need it. The source must outlive the volume.
  static Opened Open(ImageSource& source);

  [[nodiscard]] const Layout& layout() const { return layout_; }

  // The FAT entry of a cluster: 0 free, 2.. the next cluster, the end mark
  // normalised to kEndOfChain, a bad cluster to kBadCluster.
  static constexpr std::uint32_t kEndOfChain = 0xFFFFFFFF;
  static constexpr std::uint32_t kBadCluster = 0xFFFFFFF7;
  [[nodiscard]] std::uint32_t FatEntry(std::uint32_t cluster) const;

  // The entries of a directory in slot order; cluster 0 is the root.
  Status ListDirectory(std::uint32_t cluster, std::vector<DirEntry>& out) const;
  // Clusters whose FAT entry is 0.
  [[nodiscard]] std::uint32_t FreeClusters() const;

  // Reads bytes of a file: out.size() bytes from offset, which the caller
  // keeps within the file's size. The chain is followed as far as needed and
  // remembered, so a file read front to back walks it once.
  class FileReader {
   public:
    FileReader(const Volume& volume, const DirEntry& entry) : volume_(&volume), entry_(entry) {}
    Status Read(std::uint32_t offset, std::span<std::uint8_t> out);
    [[nodiscard]] std::uint32_t size() const { return entry_.size; }

   private:
    Status ClusterAt(std::uint32_t index, std::uint32_t& cluster);
    const Volume* volume_;
    DirEntry entry_;
    std::vector<std::uint32_t> chain_;
    std::vector<bool> seen_;
  };

  // Bounded read of the image: kSectorNotFound past its end.
  Status ReadBytes(std::uint64_t offset, std::span<std::uint8_t> out) const;

 private:
  Volume(ImageSource& source, const Layout& layout) : source_(&source), layout_(layout) {}
  ImageSource* source_;
  Layout layout_;
  std::vector<std::uint8_t> fat_;
};

}  // namespace fi::fat
