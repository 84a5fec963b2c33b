#pragma once
// The directory listings of a folder medium, read once and kept.
//
// Lookups ignore case, so finding a name means reading the directory. Each
// directory's listing is read once and kept, keyed by the directory's host
// identity and checked against its modification time at every use; what
// the medium creates or deletes updates it in place. A copy of n files
// therefore reads the directory once, not n times. The listings are dropped
// whenever the user may have changed the disk (Clear), as DOS drops its
// buffers on a change of disk: a change from outside that falls into the
// same tick of the file system's clock as the last listing, which the
// modification time cannot tell apart, is seen from then on.
#include <sys/types.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dos/host_names.hpp"
#include "host/medium.hpp"

namespace fi::host {

class FolderListings {
 public:
  struct Entry {
    std::string hostName;
    bool directory = false;
  };
  // One directory as DOS sees it: its regular files and directories under
  // their DOS names (the info: whether it is a directory), twins resolved.
  struct Listing {
    struct timespec modified {};
    dos::HostDirectory<bool> entries;
    [[nodiscard]] std::optional<Entry> Find(std::string_view dosName) const;
  };

  // The listing of an open directory, read now or kept; nullptr (and the
  // status) when it cannot be read.
  const Listing* Of(int directory, MediumStatus& status);
  // A change the medium made in the directory: an entry made, or one
  // removed (after which its DOS name means its next twin, if any).
  void Added(int directory, const Entry& entry);
  void Removed(int directory, const std::string& hostName);
  void Clear() { listings_.clear(); }

 private:
  using Key = std::pair<dev_t, ino_t>;
  Listing* Kept(int directory);

  std::map<Key, Listing> listings_;
};

}  // namespace fi::host
