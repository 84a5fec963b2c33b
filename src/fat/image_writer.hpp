#pragma once
// Writing a standard FAT12 floppy image of a tree of files, as FORMAT and
// COPY would have left a fresh disk: boot sector with BPB, two identical
// FATs, the root directory, and every file in consecutive clusters.
#include <cstdint>
#include <string>
#include <vector>

#include "fat/geometry.hpp"

namespace fi::fat {

struct TreeNode {
  // The DOS name, 8.3 and upper case; the caller has checked it.
  std::string name;
  bool directory = false;
  std::uint16_t time = 0;  // DOS packed
  std::uint16_t date = 0;
  std::vector<std::uint8_t> data;  // files
  std::vector<TreeNode> children;  // directories, in the order of their slots
};

struct BuiltImage {
  std::vector<std::uint8_t> bytes;  // empty when the tree does not fit
  std::string error;                // why not, in plain English
  std::uint32_t clustersUsed = 0;
};

// Clusters a tree takes on a disk of the layout, and whether the root holds
// its entries: what BuildImage checks before it writes anything.
struct Fit {
  std::uint64_t clusters = 0;  // directories' clusters included
  std::size_t rootEntries = 0;
};
Fit Measure(const std::vector<TreeNode>& root, const Layout& layout);

// The image of `root` (the entries of the root directory, in slot order) on
// a disk of the standard format. Files go into the clusters in the order of a
// walk of the tree, each directory's clusters before its contents, so every
// file is in one piece.
BuiltImage BuildImage(const std::vector<TreeNode>& root, const StandardFormat& format);

}  // namespace fi::fat
