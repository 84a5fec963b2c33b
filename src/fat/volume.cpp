/*
 * Reads the directories and files of a FAT volume through an image source. Opening it recognises
 * the layout and loads a FAT into memory, and from then on cluster chains are followed there while
 * directory and file contents are read from the source on demand. Listing a directory and reading
 * a file both step from cluster to cluster through FatEntry, and both keep a record of the
 * clusters passed so that a looping chain ends in an error.
 */
#include "fat/volume.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace fi::fat {

namespace {

constexpr std::uint8_t kAttrVolume = 0x08;
constexpr std::uint8_t kAttrLongName = 0x0F;  // read-only, hidden, system and volume at once
constexpr std::uint8_t kDeleted = 0xE5;
// A name whose first byte really is E5h (a lead byte of Kanji) is stored
// with 05h there, so that it does not read as deleted.
constexpr std::uint8_t kE5StandIn = 0x05;

std::string Trimmed(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return {reinterpret_cast<const char*>(bytes), n};
}

}  // namespace

// An empty result means a slot to pass over as well as the end of the directory; only the end flag
// tells the two apart.
std::optional<DirEntry> ParseDirSlot(std::span<const std::uint8_t, 32> slot, bool* end) {
  *end = slot[0] == 0;
  if (*end || slot[0] == kDeleted) return std::nullopt;
  const std::uint8_t attributes = slot[11];
  if ((attributes & 0x3F) == kAttrLongName || (attributes & kAttrVolume) != 0) return std::nullopt;
  std::array<std::uint8_t, 11> name{};
  std::copy_n(slot.begin(), 11, name.begin());
  // Must come after the test for deleted entries, which looks at the byte as stored.
  if (name[0] == kE5StandIn) name[0] = kDeleted;
  DirEntry e;
  e.name = Trimmed(name.data(), 8);
  const std::string ext = Trimmed(name.data() + 8, 3);
  // These point back to the directory itself and its parent, so a caller that descends into every
  // entry would otherwise go round in circles.
  if (e.name == "." || e.name == "..") return std::nullopt;
  if (!ext.empty()) e.name += "." + ext;
  e.attributes = attributes;
  e.time = Le16(slot, 22);
  e.date = Le16(slot, 24);
  e.firstCluster = Le16(slot, 26);
  e.size = Le32(slot, 28);
  return e;
}

Volume::Opened Volume::Open(ImageSource& source) {
  Opened result;
  const Recognised r = Recognise(source);
  if (!r.layout) {
    // A source that could not be read is a fault in status, while one that was read but not
    // recognised gives its reason instead. The volume is set only when the FAT has been loaded
    // too.
    if (r.why == NotAnImage::kUnreadable) {
      result.status = Status::kReadFault;
    } else {
      result.notAnImage = r.why;
      result.why = r.text;
    }
    return result;
  }
  std::unique_ptr<Volume> v(new Volume(source, *r.layout));
  v->fat_.resize(FatBytesNeeded(v->layout_));
  result.status = v->ReadBytes(v->layout_.fatOffset, v->fat_);
  if (result.status == Status::kOk) result.volume = std::move(v);
  return result;
}

Status Volume::ReadBytes(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const std::uint64_t size = source_->Size();
  // Comparing the offset first keeps the subtraction from wrapping. A layout that points past the
  // end of the image fails here.
  if (offset > size || out.size() > size - offset) return Status::kSectorNotFound;
  return source_->ReadAt(offset, out);
}

std::uint32_t Volume::FatEntry(std::uint32_t cluster) const {
  std::uint32_t value = 0;
  std::uint32_t eoc = 0;
  if (layout_.type == FatType::kFat12) {
    // Two entries share three bytes. Cluster 4 starts at byte 6 and takes the low 12 bits of bytes
    // 6 and 7; cluster 5 starts at byte 7 and takes the high 12 bits of bytes 7 and 8.
    const std::size_t at = cluster + cluster / 2;
    if (at + 1 >= fat_.size()) return kBadCluster;
    const std::uint32_t pair = fat_[at] | (fat_[at + 1] << 8);
    value = (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    eoc = 0xFF8;
  } else {
    const std::size_t at = static_cast<std::size_t>(cluster) * 2;
    if (at + 1 >= fat_.size()) return kBadCluster;
    value = fat_[at] | (fat_[at + 1] << 8);
    eoc = 0xFFF8;
  }
  // The end marks and the bad mark of both widths become the same two constants, so callers need
  // not know the FAT type. In FAT12, FF8h to FFFh end a chain and FF7h is bad.
  if (value >= eoc) return kEndOfChain;
  if (value == eoc - 1) return kBadCluster;
  return value;
}

std::uint32_t Volume::FreeClusters() const {
  std::uint32_t free = 0;
  // Data clusters are numbered from 2, so a count of 100 means clusters 2 to 101.
  for (std::uint32_t c = 2; c - 2 < layout_.clusterCount; ++c) {
    if (FatEntry(c) == 0) ++free;
  }
  return free;
}

Status Volume::ListDirectory(std::uint32_t cluster, std::vector<DirEntry>& out) const {
  out.clear();
  bool end = false;
  // The end flag is shared by all blocks: an end slot in one cluster also stops the walk along the
  // chain. The offset kept with an entry is that of its slot in the whole image.
  const auto parse = [&](std::span<const std::uint8_t> block, std::uint64_t blockOffset) {
    for (std::size_t at = 0; at + 32 <= block.size() && !end; at += 32) {
      if (auto e = ParseDirSlot(block.subspan(at).first<32>(), &end)) {
        e->slotOffset = blockOffset + at;
        out.push_back(std::move(*e));
      }
    }
  };
  std::vector<std::uint8_t> block;
  // Cluster 0 stands for the root directory, which lies in one fixed area and has no chain.
  if (cluster == 0) {
    block.resize(layout_.rootBytes);
    if (const Status s = ReadBytes(layout_.rootOffset, block); s != Status::kOk) return s;
    parse(block, layout_.rootOffset);
    return Status::kOk;
  }
  // A directory is as long as its chain; a chain that comes back to a
  // cluster it has passed would list the same entries for ever.
  std::vector<bool> seen(layout_.clusterCount);
  block.resize(layout_.clusterBytes);
  while (!end) {
    // The range test must come first, as seen has no place for a number outside the data clusters.
    if (!layout_.IsDataCluster(cluster) || seen[cluster - 2]) return Status::kBadSector;
    seen[cluster - 2] = true;
    if (const Status s = ReadBytes(layout_.ClusterOffset(cluster), block); s != Status::kOk) return s;
    parse(block, layout_.ClusterOffset(cluster));
    const std::uint32_t next = FatEntry(cluster);
    // A directory that fills its last cluster has no end slot, so the end of the chain is a normal
    // finish too.
    if (next == kEndOfChain) break;
    cluster = next;
  }
  return Status::kOk;
}

Status Volume::FileReader::ClusterAt(std::uint32_t index, std::uint32_t& cluster) {
  const Layout& l = volume_->layout_;
  if (chain_.empty()) {
    seen_.assign(l.clusterCount, false);
    const std::uint32_t first = entry_.firstCluster;
    if (!l.IsDataCluster(first)) return Status::kBadSector;
    seen_[first - 2] = true;
    chain_.push_back(first);
  }
  // The chain is followed only as far as needed and kept, so going back in the file costs no new
  // walk. With two clusters known, index 3 takes two more steps.
  while (chain_.size() <= index) {
    const std::uint32_t next = volume_->FatEntry(chain_.back());
    // The end mark before the file's last byte, a free or reserved entry, a
    // number past the disk or a cluster seen before: the chain is damaged.
    if (!l.IsDataCluster(next) || seen_[next - 2]) return Status::kBadSector;
    seen_[next - 2] = true;
    chain_.push_back(next);
  }
  cluster = chain_[index];
  return Status::kOk;
}

// Splits the range at cluster borders: with 1024-byte clusters, 100 bytes from offset 1000 are 24
// from the first cluster and 76 from the second. The file's size is not looked at here. After an
// error, the pieces already read stay in the buffer.
Status Volume::FileReader::Read(std::uint32_t offset, std::span<std::uint8_t> out) {
  const std::uint32_t clusterBytes = volume_->layout_.clusterBytes;
  while (!out.empty()) {
    std::uint32_t cluster = 0;
    if (const Status s = ClusterAt(offset / clusterBytes, cluster); s != Status::kOk) return s;
    const std::uint32_t within = offset % clusterBytes;
    const std::size_t n = std::min<std::size_t>(out.size(), clusterBytes - within);
    if (const Status s = volume_->ReadBytes(volume_->layout_.ClusterOffset(cluster) + within, out.first(n));
        s != Status::kOk) {
      return s;
    }
    out = out.subspan(n);
    offset += static_cast<std::uint32_t>(n);
  }
  return Status::kOk;
}

}  // namespace fi::fat
