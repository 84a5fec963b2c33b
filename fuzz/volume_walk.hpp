#pragma once
// Shared by the disk image fuzz targets: every directory and file reachable
// from the root of a volume, read as the image medium reads them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fat/volume.hpp"

namespace fi::fuzz {

// A directory entry may point at an ancestor, which makes the tree endless;
// the installer only follows the paths it is given, so a bounded depth
// covers what it can reach.
constexpr int kMaxDepth = 8;
// Many entries may share one long chain; a budget of bytes read keeps an
// input to a few milliseconds.
constexpr std::uint64_t kReadBudget = 4U << 20;

inline void Walk(const fat::Volume& v, std::uint32_t cluster, int depth, std::uint64_t& budget) {
  std::vector<fat::DirEntry> entries;
  if (v.ListDirectory(cluster, entries) != fat::Status::kOk) return;
  for (const auto& e : entries) {
    if (e.IsDirectory()) {
      if (depth < kMaxDepth && e.firstCluster != 0) Walk(v, e.firstCluster, depth + 1, budget);
      continue;
    }
    // Sizes come from the input: read at most what the image could hold.
    const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(e.size, 1U << 20));
    std::vector<std::uint8_t> data(std::min<std::uint32_t>(size, 4096));
    fat::Volume::FileReader reader(v, e);
    for (std::uint32_t at = 0; at < size && budget > 0; at += static_cast<std::uint32_t>(data.size())) {
      const auto n = std::min<std::size_t>(data.size(), size - at);
      budget -= std::min<std::uint64_t>(budget, n);
      if (reader.Read(at, std::span(data).first(n)) != fat::Status::kOk) break;
    }
  }
}

// Opens the volume on the source and walks it; a volume that counts more
// free clusters than it has is a fault.
inline void WalkVolume(fat::ImageSource& source) {
  const auto opened = fat::Volume::Open(source);
  if (!opened.volume) return;
  if (opened.volume->FreeClusters() > opened.volume->layout().clusterCount) std::abort();
  std::uint64_t budget = kReadBudget;
  Walk(*opened.volume, 0, 0, budget);
}

}  // namespace fi::fuzz
