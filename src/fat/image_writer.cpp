#include "fat/image_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

namespace fi::fat {

namespace {

constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrArchive = 0x20;

// A boot sector that tells a PC booted from the disk that it holds no
// system, instead of hanging: print the text through the BIOS, wait for a
// key, then INT 19h to try the next boot device. Loaded at 0:7C00h; the code
// starts at 3Eh, right after the extended BPB.
//   3E xor ax,ax / mov ds,ax / mov si,7C5Ah / cld
//   46 lodsb / or al,al / jz 54h / mov ah,0Eh / mov bx,7 / int 10h / jmp 46h
//   54 xor ah,ah / int 16h / int 19h
//   5A the text, 0
constexpr std::array<std::uint8_t, 28> kBootCode = {
    0x31, 0xC0, 0x8E, 0xD8, 0xBE, 0x5A, 0x7C, 0xFC, 0xAC, 0x08, 0xC0, 0x74, 0x09, 0xB4,
    0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10, 0xEB, 0xF2, 0x30, 0xE4, 0xCD, 0x16, 0xCD, 0x19,
};
constexpr std::size_t kBootCodeAt = 0x3E;
constexpr std::string_view kBootText =
    "\r\nKeine Systemdiskette - bitte wechseln und eine Taste druecken\r\n";

void Put16(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// The 11 bytes of a directory slot's name: name and extension padded with
// blanks. False for a name that does not fit.
bool SlotName(std::string_view name, std::span<std::uint8_t, 11> out) {
  std::fill(out.begin(), out.end(), ' ');
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos)
    return false;
  std::copy(base.begin(), base.end(), out.begin());
  std::copy(ext.begin(), ext.end(), out.begin() + 8);
  return true;
}

std::uint64_t ClustersFor(std::uint64_t bytes, std::uint32_t clusterBytes) {
  return (bytes + clusterBytes - 1) / clusterBytes;
}

// A subdirectory holds "." and ".." besides its entries, and at least one
// cluster even when empty.
std::uint64_t DirectoryClusters(const TreeNode& dir, std::uint32_t clusterBytes) {
  return ClustersFor((dir.children.size() + 2) * 32, clusterBytes);
}

void MeasureInto(const std::vector<TreeNode>& nodes, const Layout& layout, Fit& fit) {
  for (const auto& n : nodes) {
    if (n.directory) {
      fit.clusters += DirectoryClusters(n, layout.clusterBytes);
      MeasureInto(n.children, layout, fit);
    } else {
      fit.clusters += ClustersFor(n.data.size(), layout.clusterBytes);
    }
  }
}

class Writer {
 public:
  Writer(const Layout& layout, std::vector<std::uint8_t>& image) : l_(layout), image_(image) {}

  std::string WriteDirectory(const std::vector<TreeNode>& nodes, std::uint64_t slotsAt, std::size_t slot) {
    for (const auto& n : nodes) {
      std::uint32_t first = 0;
      std::uint32_t size = 0;
      if (n.directory) {
        first = Allocate(DirectoryClusters(n, l_.clusterBytes));
        const std::uint64_t at = l_.ClusterOffset(first);
        WriteSlot(at, ".", kAttrDirectory, n, first, 0);
        WriteSlot(at + 32, "..", kAttrDirectory, n, parent_, 0);
        const std::uint32_t saved = parent_;
        parent_ = first;
        if (auto e = WriteDirectory(n.children, at, 2); !e.empty()) return e;
        parent_ = saved;
      } else if (!n.data.empty()) {
        size = static_cast<std::uint32_t>(n.data.size());
        first = Allocate(ClustersFor(size, l_.clusterBytes));
        std::copy(n.data.begin(), n.data.end(),
                  image_.begin() + static_cast<std::ptrdiff_t>(l_.ClusterOffset(first)));
      }
      if (!WriteSlot(slotsAt + slot * 32, n.name, n.directory ? kAttrDirectory : kAttrArchive, n, first,
                     size)) {
        return "\"" + n.name + "\" is no 8.3 name";
      }
      ++slot;
    }
    return {};
  }

  [[nodiscard]] std::uint32_t used() const { return next_ - 2; }

 private:
  // Consecutive clusters chained in the FAT, the last one marked as the end.
  std::uint32_t Allocate(std::uint64_t count) {
    const std::uint32_t first = next_;
    for (std::uint64_t i = 0; i < count; ++i, ++next_) SetFat(next_, i + 1 == count ? 0xFFF : next_ + 1);
    return first;
  }

  void SetFat(std::uint32_t cluster, std::uint32_t value) {
    for (std::uint8_t copy = 0; copy < l_.bpb.fatCount; ++copy) {
      const auto fat = std::span(image_).subspan(
          l_.fatOffset + static_cast<std::uint64_t>(copy) * l_.fatBytes, l_.fatBytes);
      const std::size_t at = cluster + cluster / 2;
      if ((cluster & 1) != 0) {
        fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | ((value & 0x0F) << 4));
        fat[at + 1] = static_cast<std::uint8_t>(value >> 4);
      } else {
        fat[at] = static_cast<std::uint8_t>(value);
        fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
      }
    }
  }

  bool WriteSlot(std::uint64_t at, std::string_view name, std::uint8_t attributes, const TreeNode& n,
                 std::uint32_t cluster, std::uint32_t size) {
    const auto slot = std::span(image_).subspan(at, 32);
    if (name == "." || name == "..") {
      std::fill(slot.begin(), slot.begin() + 11, ' ');
      std::copy(name.begin(), name.end(), slot.begin());
    } else if (!SlotName(name, slot.first<11>())) {
      return false;
    }
    slot[11] = attributes;
    Put16(slot, 22, n.time);
    Put16(slot, 24, n.date);
    Put16(slot, 26, cluster);
    Put32(slot, 28, size);
    return true;
  }

  const Layout& l_;
  std::vector<std::uint8_t>& image_;
  std::uint32_t next_ = 2;
  std::uint32_t parent_ = 0;  // ".." of a directory in the root names cluster 0
};

void WriteBootSector(std::span<std::uint8_t> boot, const Bpb& b, std::uint32_t serial) {
  boot[0] = 0xEB;
  boot[1] = kBootCodeAt - 2;
  boot[2] = 0x90;
  // Some DOS versions look at the OEM name before they trust the BPB; this
  // one they all take.
  std::memcpy(&boot[3], "MSDOS5.0", 8);
  Put16(boot, 0x0B, b.bytesPerSector);
  boot[0x0D] = b.sectorsPerCluster;
  Put16(boot, 0x0E, b.reservedSectors);
  boot[0x10] = b.fatCount;
  Put16(boot, 0x11, b.rootEntries);
  Put16(boot, 0x13, b.totalSectors);
  boot[0x15] = b.media;
  Put16(boot, 0x16, b.sectorsPerFat);
  Put16(boot, 0x18, b.sectorsPerTrack);
  Put16(boot, 0x1A, b.heads);
  boot[0x26] = 0x29;  // the extended BPB follows: serial, label, type
  Put32(boot, 0x27, serial);
  std::memcpy(&boot[0x2B], "NO NAME    ", 11);
  std::memcpy(&boot[0x36], "FAT12   ", 8);
  std::copy(kBootCode.begin(), kBootCode.end(), boot.begin() + kBootCodeAt);
  std::copy(kBootText.begin(), kBootText.end(), boot.begin() + kBootCodeAt + kBootCode.size());
  boot[510] = 0x55;
  boot[511] = 0xAA;
}

// The volume serial number is usually the time of formatting; a checksum of
// the contents instead makes the same folder give the same image every time.
std::uint32_t Serial(std::span<const std::uint8_t> bytes) {
  std::uint32_t h = 2166136261U;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 16777619U;
  return h;
}

}  // namespace

Fit Measure(const std::vector<TreeNode>& root, const Layout& layout) {
  Fit fit;
  fit.rootEntries = root.size();
  MeasureInto(root, layout, fit);
  return fit;
}

BuiltImage BuildImage(const std::vector<TreeNode>& root, const StandardFormat& format) {
  BuiltImage out;
  const auto layout = LayoutOf(format.bpb);
  if (!layout) return out.error = "no such disk format", out;
  const std::string disk = "a " + std::to_string(format.kilobytes) + " KB disk";
  const Fit fit = Measure(root, *layout);
  if (fit.rootEntries > format.bpb.rootEntries) {
    out.error = "the root folder holds " + std::to_string(fit.rootEntries) + " entries; " + disk +
                " has room for " + std::to_string(format.bpb.rootEntries);
    return out;
  }
  if (fit.clusters > layout->clusterCount) {
    out.error = "the files need " + std::to_string(fit.clusters * layout->clusterBytes) + " bytes; " + disk +
                " holds " +
                std::to_string(static_cast<std::uint64_t>(layout->clusterCount) * layout->clusterBytes);
    return out;
  }
  std::vector<std::uint8_t> image(format.Bytes());
  Writer writer(*layout, image);
  if (auto e = writer.WriteDirectory(root, layout->rootOffset, 0); !e.empty()) {
    out.error = e;
    return out;
  }
  // The two reserved FAT entries: the media byte, then all ones.
  for (std::uint8_t copy = 0; copy < format.bpb.fatCount; ++copy) {
    const std::uint64_t at = layout->fatOffset + static_cast<std::uint64_t>(copy) * layout->fatBytes;
    image[at] = format.bpb.media;
    image[at + 1] = 0xFF;
    image[at + 2] = 0xFF;
  }
  WriteBootSector(std::span(image).first(512), format.bpb, Serial(image));
  out.clustersUsed = writer.used();
  out.bytes = std::move(image);
  return out;
}

}  // namespace fi::fat
