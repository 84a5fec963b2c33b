// Disk images through the FAT reader as the image medium uses it: the boot
// sector, the FAT and the directories are all taken from the input, and
// every directory and file reachable from the root is read.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fat/volume.hpp"

namespace {

// A directory entry may point at an ancestor, which makes the tree endless;
// the installer only follows the paths it is given, so a bounded depth
// covers what it can reach.
constexpr int kMaxDepth = 8;
// Many entries may share one long chain; a budget of bytes read keeps an
// input to a few milliseconds.
constexpr std::uint64_t kReadBudget = 4U << 20;

void Walk(const fi::fat::Volume& v, std::uint32_t cluster, int depth, std::uint64_t& budget) {
  std::vector<fi::fat::DirEntry> entries;
  if (v.ListDirectory(cluster, entries) != fi::fat::Status::kOk) return;
  for (const auto& e : entries) {
    if (e.IsDirectory()) {
      if (depth < kMaxDepth && e.firstCluster != 0) Walk(v, e.firstCluster, depth + 1, budget);
      continue;
    }
    // Sizes come from the input: read at most what the image could hold.
    const std::uint32_t size = static_cast<std::uint32_t>(std::min<std::uint64_t>(e.size, 1U << 20));
    std::vector<std::uint8_t> data(std::min<std::uint32_t>(size, 4096));
    fi::fat::Volume::FileReader reader(v, e);
    for (std::uint32_t at = 0; at < size && budget > 0; at += static_cast<std::uint32_t>(data.size())) {
      const auto n = std::min<std::size_t>(data.size(), size - at);
      budget -= std::min<std::uint64_t>(budget, n);
      if (reader.Read(at, std::span(data).first(n)) != fi::fat::Status::kOk) break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fi::fat::MemoryImage image(std::span(data, size));
  const auto opened = fi::fat::Volume::Open(image);
  if (!opened.volume) return 0;
  if (opened.volume->FreeClusters() > opened.volume->layout().clusterCount) std::abort();
  std::uint64_t budget = kReadBudget;
  Walk(*opened.volume, 0, 0, budget);
  return 0;
}
