#pragma once
// What the installer makes on its disks, told as it happens: every
// directory made, every file created (new, or emptied in place), the files
// once they are closed with what they hold, and the files deleted. HostDos
// tells one observer, the installation's manifest. What a program the
// installer runs makes in the directory it runs in, or below, is told when
// the program has ended, from the listings before and after.
#include <cstdint>
#include <filesystem>
#include <map>

#include "host/medium.hpp"

namespace fi::host {

struct DosPlace {
  std::uint8_t drive = 0;          // 0 = A
  MediumPath components;           // from the root of the disk, as spelled
  std::filesystem::path hostPath;  // where it is on the host; empty on a disk that is no host folder
};

class DosEvents {
 public:
  virtual ~DosEvents() = default;
  virtual void DirectoryMade(const DosPlace& place) = 0;
  // replaced: a file of that name was there and has been emptied.
  virtual void FileCreated(const DosPlace& place, bool replaced) = 0;
  // A file created before, or changed by a program, as it now is; file is
  // open for reading.
  virtual void FileWritten(const DosPlace& place, MediumFile& file) = 0;
  virtual void FileDeleted(const DosPlace& place) = 0;
};

// The entries of a directory tree of a disk, by their paths from the disk's
// root. A tree of more than kMaxTreeEntries entries is not listed whole
// (complete is false): a program that runs in the root of a large disk is
// not watched.
struct TreeListing {
  std::map<MediumPath, MediumEntry> entries;
  bool complete = true;
};
inline constexpr std::size_t kMaxTreeEntries = 20000;
TreeListing ListTree(Medium& medium, const MediumPath& top);

// Tells events what the later listing has that the earlier had not (made
// directories, created files), and the files whose size, time or identity
// changed. hostPath gives each place its host path.
template <class HostPathOf>
void TellChanges(const TreeListing& before, const TreeListing& after, std::uint8_t drive, Medium& medium,
                 DosEvents& events, HostPathOf&& hostPathOf) {
  if (!before.complete || !after.complete) return;
  for (const auto& [path, entry] : after.entries) {
    const auto was = before.entries.find(path);
    const DosPlace place{drive, path, hostPathOf(path)};
    if (entry.directory()) {
      if (was == before.entries.end()) events.DirectoryMade(place);
      continue;
    }
    const bool fresh = was == before.entries.end() || was->second.directory();
    if (!fresh && was->second.size == entry.size && was->second.date == entry.date &&
        was->second.time == entry.time && was->second.id == entry.id)
      continue;
    auto opened = medium.Open(path, OpenMode::kRead);
    if (!opened.ok()) continue;
    if (fresh) events.FileCreated(place, false);
    events.FileWritten(place, *opened.value);
  }
}

}  // namespace fi::host
