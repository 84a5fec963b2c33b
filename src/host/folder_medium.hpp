#pragma once
// A host folder as a disk, and the folder a jail.
//
// Paths are resolved component by component from a descriptor of the
// folder: each directory is opened relative to its parent's descriptor with
// O_NOFOLLOW, under a name read from the parent's listing, so no DOS path
// (and no name a listing could hold: never "..", never a "/") leads out of
// the folder, and nothing ever follows a symbolic link inside it. Only
// regular files and directories whose host names are valid 8.3 names are
// there for DOS; symbolic links, FIFOs, sockets and devices are as invisible
// as long names, and a file is never created, opened or emptied where one
// of them stands. The folder itself may be reached through a symbolic link:
// its path is resolved once, when the medium is made.
//
// Names go by the one mapping of dos/host_names.hpp; of host names that
// differ only in case, every service touches the first in byte order, and a
// delete leaves the name to the next.
//
// Lookups ignore case, so finding a name means reading the directory: the
// listings are kept (folder_listings.hpp) and dropped whenever the user may
// have changed the disk (DiskChanged).
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/descriptors.hpp"
#include "host/folder_listings.hpp"
#include "host/medium.hpp"

namespace fi::host {

class FolderMedium final : public Medium {
 public:
  // createOnUse: the folder (and its parents) is made when the disk is
  // first used, as the per-user C: is.
  explicit FolderMedium(const std::filesystem::path& folder, bool createOnUse = false);

  MediumStatus Present() override;
  void DiskChanged() override { listings_.Clear(); }
  MediumResult<std::vector<MediumEntry>> List(const MediumPath& directory) override;
  MediumResult<MediumEntry> Stat(const MediumPath& path) override;
  MediumResult<std::unique_ptr<MediumFile>> Open(const MediumPath& path, OpenMode mode) override;
  MediumResult<std::unique_ptr<MediumFile>> Create(const MediumPath& path, std::uint8_t attributes) override;
  MediumStatus MakeDirectory(const MediumPath& path) override;
  MediumStatus Delete(const MediumPath& path) override;
  MediumResult<std::uint64_t> FreeBytes() override;
  FolderMedium* AsFolder() override { return this; }

  // A directory of the disk, open (where a program runs).
  MediumResult<UniqueFd> OpenDirectory(const MediumPath& directory);
  // A regular file of the disk as its directory, open, and its host name
  // there (what a program is started from).
  struct Located {
    UniqueFd directory;
    std::string hostName;
  };
  MediumResult<Located> Locate(const MediumPath& path);

  // Where a path of the disk is on the host: the folder and the host names
  // of the components that are there, the rest as spelled. For messages and
  // records; nothing is ever opened by it.
  [[nodiscard]] std::filesystem::path HostPath(const MediumPath& path);

  // What the host keeps beside DOS's files, under names DOS cannot see
  // (a name beginning with "."), and what takes DOS's files away again:
  // all inside the jail, never through a symbolic link.
  //
  // The contents of the regular file hostName in a directory of the disk;
  // error 2 when it is not there, 5 when it is larger than maxBytes.
  MediumResult<std::string> ReadHostFile(const MediumPath& directory, const std::string& hostName,
                                         std::size_t maxBytes);
  // Puts bytes in place of hostName at once: written beside it under a
  // temporary name and renamed over it, so a reader finds the old contents
  // or the new, never a part.
  MediumStatus ReplaceHostFile(const MediumPath& directory, const std::string& hostName,
                               std::string_view bytes);
  // Adds bytes at the end of the regular file hostName, in one write.
  MediumStatus AppendHostFile(const MediumPath& directory, const std::string& hostName,
                              std::string_view bytes);
  MediumStatus RemoveHostFile(const MediumPath& directory, const std::string& hostName);
  // Every host name in a directory, "." and ".." aside: also those DOS does
  // not see, so a folder is known to be empty only when it is.
  MediumResult<std::vector<std::string>> HostNames(const MediumPath& directory);
  // An empty directory; error 5 when it holds anything or is the root.
  MediumStatus RemoveDirectory(const MediumPath& path);

  // Writing a file whole or not at all (floppy-pak extract). Where a file
  // of path goes: the host file its DOS name means, or else the name's own
  // host spelling; and what stands under that host name now, also what DOS
  // does not see, so that a link or a FIFO is never taken for a free name.
  // Error 3 when a directory on the way is not there for DOS.
  enum class Standing : std::uint8_t { kNothing, kFile, kDirectory, kOther };
  struct Place {
    std::string hostName;
    Standing standing = Standing::kNothing;
  };
  MediumResult<Place> PlaceOf(const MediumPath& path);

  // A file that takes its place only once it is complete: written under a
  // hidden temporary name in its directory and renamed onto the place's
  // host name by Commit, so a failure part-way leaves what stood there as it
  // was. It replaces nothing but a regular file, and never writes through
  // a link.
  class StagedFile {
   public:
    StagedFile(FolderMedium& medium, UniqueFd directory, std::string hostName, std::string temporary,
               UniqueFd fd)
        : medium_(medium),
          directory_(std::move(directory)),
          hostName_(std::move(hostName)),
          temporary_(std::move(temporary)),
          fd_(std::move(fd)) {}
    ~StagedFile();  // the temporary file goes, unless committed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // False, with hostError(), when not all of data reached the file.
    bool Write(std::span<const std::uint8_t> data);
    // The date and time the file has once it is in place.
    void SetDateTime(std::uint16_t time, std::uint16_t date) { stamp_ = std::uint32_t{date} << 16 | time; }
    // Renames the file into place. Error 5, and nothing replaced, when what
    // stands there by now is not a regular file.
    MediumStatus Commit();
    // errno of the last host call that failed; 0 when none did.
    [[nodiscard]] int hostError() const { return error_; }

   private:
    FolderMedium& medium_;
    UniqueFd directory_;
    std::string hostName_;
    std::string temporary_;
    UniqueFd fd_;
    std::optional<std::uint32_t> stamp_;
    int error_ = 0;
    bool committed_ = false;
  };
  // hostError: errno of a failed host call, when one failed.
  MediumResult<std::unique_ptr<StagedFile>> Stage(const MediumPath& path, int* hostError = nullptr);

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

 private:
  using HostEntry = FolderListings::Entry;
  using Listing = FolderListings::Listing;

  // The directory of path's last component, open, and that component's
  // entry if it is there.
  struct Parent {
    UniqueFd directory;
    std::string dosName;
    std::optional<HostEntry> entry;
  };
  MediumResult<Parent> ParentOf(const MediumPath& path);
  // The place in parent's directory of a name spelled as given.
  static MediumResult<Place> PlaceIn(const Parent& parent, const std::string& spelled);

  std::filesystem::path folder_;
  bool createOnUse_;
  UniqueFd root_;
  dev_t rootDevice_ = 0;
  ino_t rootInode_ = 0;
  FolderListings listings_;
};

}  // namespace fi::host
