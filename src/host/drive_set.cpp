/*
 * Keeps track of which disk of a set is in the drive. Requests by character and steps to the next
 * disk both end in Insert, which moves the index and tells the medium to forget what was read.
 */
#include "host/drive_set.hpp"

namespace fi::host {

std::optional<std::size_t> DiskOfCharacter(char disk, std::size_t setSize) {
  if (disk < '1' || disk > '9') return std::nullopt;
  const auto n = static_cast<std::size_t>(disk - '1');
  if (n >= setSize) return std::nullopt;
  return n;
}

std::size_t NextDisk(std::size_t inserted, std::size_t setSize) {
  // With three disks, index 2 leads back to 0; an empty set must not reach the modulo.
  return setSize == 0 ? 0 : (inserted + 1) % setSize;
}

void DriveSet::Add(std::unique_ptr<Medium> disk, std::string label) {
  disks_.push_back({std::move(disk), std::move(label)});
}

void DriveSet::Insert(std::size_t n) {
  if (n >= disks_.size()) return;
  inserted_ = n;
  // Told even when disk n was already in.
  disks_[n].medium->DiskChanged();
}

void DriveSet::AskedFor(char disk) {
  if (disks_.empty()) return;
  if (const auto n = DiskOfCharacter(disk, disks_.size())) {
    Insert(*n);
  } else {
    Touched();
  }
}

void DriveSet::InsertNext() {
  if (!disks_.empty()) Insert(NextDisk(inserted_, disks_.size()));
}

void DriveSet::Touched() const {
  if (!disks_.empty()) disks_[inserted_].medium->DiskChanged();
}

}  // namespace fi::host
