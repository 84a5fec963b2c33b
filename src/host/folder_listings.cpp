/*
 * Keeps directory listings in a map keyed by device and inode, so that repeated lookups need not
 * read the disk again. Of returns a kept listing while the directory's modification time still
 * matches, and otherwise reads a new one. Added and Removed go through Kept, which finds the
 * listing to be edited and renews its time.
 */
#include "host/folder_listings.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/descriptors.hpp"

namespace fi::host {

namespace {

// More directories than one installation touches; past it the listings are
// simply read again.
constexpr std::size_t kMaxListings = 256;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

std::optional<FolderListings::Entry> FolderListings::Listing::Find(std::string_view dosName) const {
  const auto found = entries.Find(dosName);
  if (!found) return std::nullopt;
  return Entry{found->hostName, found->info};
}

// The returned pointer leads into listings_, so it holds only until that listing is erased or the
// map is cleared; a later call of Of can do either.
const FolderListings::Listing* FolderListings::Of(int directory, MediumStatus& status) {
  struct stat st {};
  if (::fstat(directory, &st) != 0) {
    status = StatusOfErrno(errno, false, kPathNotFound);
    return nullptr;
  }
  const Key key{st.st_dev, st.st_ino};
  if (const auto found = listings_.find(key); found != listings_.end()) {
    if (SameTime(found->second.modified, st.st_mtim)) return &found->second;
    listings_.erase(found);
  }
  if (listings_.size() >= kMaxListings) listings_.clear();

  Listing listing;
  // The time is taken before the entries are read. A change during the reading then leaves a newer
  // time on the directory, and the next call reads it again.
  listing.modified = st.st_mtim;
  DirStream dir(directory);
  if (!dir.valid()) {
    status = StatusOfErrno(errno, false, kPathNotFound);
    return nullptr;
  }
  while (const dirent* e = dir.Next()) {
    const std::string host = e->d_name;
    if (!dos::DosNameOfHostName(host)) continue;
    unsigned char type = e->d_type;
    // Some file systems give no type with the name, so it has to be asked for; an entry that has
    // vanished by then is skipped.
    if (type == DT_UNKNOWN) {
      struct stat entry {};
      if (::fstatat(directory, host.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(entry.st_mode) ? DT_DIR : S_ISREG(entry.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    // A link or a FIFO is not there for DOS, so it is no twin either: a
    // link "GONE.TXT" beside the file "gone.txt" leaves that file visible.
    if (type == DT_DIR || type == DT_REG) listing.entries.Add(host, type == DT_DIR);
  }
  if (dir.error() != 0) {
    status = StatusOfErrno(dir.error(), false, kPathNotFound);
    return nullptr;
  }
  return &(listings_[key] = std::move(listing));
}

FolderListings::Listing* FolderListings::Kept(int directory) {
  struct stat st {};
  if (::fstat(directory, &st) != 0) return nullptr;
  const auto found = listings_.find(Key{st.st_dev, st.st_ino});
  if (found == listings_.end()) return nullptr;
  // The medium's own change has just moved the directory's time. Without taking over the new one,
  // the next Of would discard the listing.
  found->second.modified = st.st_mtim;
  return &found->second;
}

void FolderListings::Added(int directory, const Entry& entry) {
  if (auto* listing = Kept(directory)) listing->entries.Add(entry.hostName, entry.directory);
}

void FolderListings::Removed(int directory, const std::string& hostName) {
  if (auto* listing = Kept(directory)) listing->entries.Remove(hostName);
}

}  // namespace fi::host
