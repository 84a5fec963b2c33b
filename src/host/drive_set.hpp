#pragma once
// The disks of one drive: a set of media, of which the drive holds one at a
// time, the first at start-up. The host plays the user at the drive: asked
// for disk n of a set (the disk character of a DISK line), it puts disk n
// in; told that the drive has no disk, it puts in the next one (after the
// last, the first again), as a user going through the pile would. Every
// change, and every time the user was at the drive without changing
// anything, drops what was read of the disk in the drive.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/medium.hpp"

namespace fi::host {

// The disk of a set of setSize disks that a DISK line's disk character
// names: "1" to "9" are the first to the ninth, if the set has them; any
// other character names none.
std::optional<std::size_t> DiskOfCharacter(char disk, std::size_t setSize);
// The disk that follows the one in the drive when the drive has none.
std::size_t NextDisk(std::size_t inserted, std::size_t setSize);

class DriveSet {
 public:
  // label: how the user gave the disk (the path of --drive), for messages.
  void Add(std::unique_ptr<Medium> disk, std::string label);

  [[nodiscard]] bool empty() const { return disks_.empty(); }
  [[nodiscard]] std::size_t size() const { return disks_.size(); }
  // Which disk is in the drive (0 = the first).
  [[nodiscard]] std::size_t inserted() const { return inserted_; }
  [[nodiscard]] Medium& InDrive() const { return *disks_[inserted_].medium; }
  [[nodiscard]] Medium& Disk(std::size_t n) const { return *disks_[n].medium; }
  [[nodiscard]] const std::string& Label(std::size_t n) const { return disks_[n].label; }

  // The installer asks for disk `disk` (its character): that disk goes in,
  // or, for a character that names none, the one in the drive is read
  // afresh.
  void AskedFor(char disk);
  // The drive reported that it has no disk and the user said retry.
  void InsertNext();
  // The user was at the drive (a critical error retried): whatever is in it
  // is read afresh.
  void Touched() const;

 private:
  void Insert(std::size_t n);

  struct Entry {
    std::unique_ptr<Medium> medium;
    std::string label;
  };
  std::vector<Entry> disks_;
  std::size_t inserted_ = 0;
};

}  // namespace fi::host
