/*
 * Lists a directory tree of a disk depth first into one flat map keyed by full path, stopping at
 * the entry limit.
 */
#include "host/dos_events.hpp"

namespace fi::host {

namespace {

void ListInto(Medium& medium, const MediumPath& directory, TreeListing& tree) {
  auto listed = medium.List(directory);
  // A directory that cannot be listed adds nothing and leaves complete true.
  if (!listed.ok()) return;
  for (auto& entry : listed.value) {
    if (tree.entries.size() >= kMaxTreeEntries) {
      tree.complete = false;
      return;
    }
    MediumPath path = directory;
    path.push_back(entry.name);
    // Read before entry is moved into the map.
    const bool directoryEntry = entry.directory();
    tree.entries.emplace(path, std::move(entry));
    if (directoryEntry) ListInto(medium, path, tree);
    if (!tree.complete) return;
  }
}

}  // namespace

TreeListing ListTree(Medium& medium, const MediumPath& top) {
  TreeListing tree;
  ListInto(medium, top, tree);
  return tree;
}

}  // namespace fi::host
