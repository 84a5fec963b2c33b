// Files of a folder medium that take their place whole or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "dos/dates.hpp"
#include "dos/paths.hpp"
#include "host/folder_medium.hpp"

namespace fi::host {

namespace {

// Tries before giving up on finding a free temporary name; each is taken
// only when nothing stands there (O_EXCL).
constexpr int kTemporaryNameTries = 100;

// Eight picks out of 36 characters give about 2.8 million million names, so a clash is rare; the
// caller still has to handle one.
std::string TemporaryName(std::mt19937& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // The distribution includes both ends, and sizeof counts the closing NUL: 37 - 2 = 35 is the
  // index of the last character.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  // A name beginning with "." is none that DOS sees.
  std::string name = ".floppy-";
  for (int i = 0; i < 8; ++i) name += kLetters[pick(random)];
  return name;
}

}  // namespace

// Finds the host name for the last part of a path and what stands there, without following a link.
// The spelling asked for matters only when the parent's listing has no such entry.
MediumResult<FolderMedium::Place> FolderMedium::PlaceIn(const Parent& parent, const std::string& spelled) {
  Place place;
  if (parent.entry) {
    place.hostName = parent.entry->hostName;
  } else if (auto host = dos::HostNameOfDosName(spelled)) {
    place.hostName = std::move(*host);
  } else {
    // A name that has no host form cannot be placed at all.
    return {{}, MediumStatus::Error(kAccessDenied)};
  }
  struct stat st {};
  // Asked of the host even for a listed entry, because links and FIFOs are not listed and the
  // folder may have changed since the listing was read.
  if (::fstatat(parent.directory.get(), place.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // Nothing there is a good answer, leaving the standing at its default; other errors are passed
    // on.
    if (errno != ENOENT) return {{}, StatusOfErrno(errno, false, kFileNotFound)};
    return {std::move(place), {}};
  }
  place.standing = S_ISREG(st.st_mode)   ? Standing::kFile
                   : S_ISDIR(st.st_mode) ? Standing::kDirectory
                                         : Standing::kOther;
  return {std::move(place), {}};
}

MediumResult<FolderMedium::Place> FolderMedium::PlaceOf(const MediumPath& path) {
  auto parent = ParentOf(path);
  if (!parent.ok()) return {{}, parent.status};
  return PlaceIn(parent.value, path.back());
}

// Puts the temporary file into the target's own directory, so that Commit can rename it within one
// file system. What stands at the target does not matter yet. hostError is set only when the
// temporary file cannot be made.
MediumResult<std::unique_ptr<FolderMedium::StagedFile>> FolderMedium::Stage(const MediumPath& path,
                                                                            int* hostError) {
  auto parent = ParentOf(path);
  if (!parent.ok()) return {nullptr, parent.status};
  auto place = PlaceIn(parent.value, path.back());
  if (!place.ok()) return {nullptr, place.status};
  // Borrowed from the parent and usable here until the descriptor moves into the staged file
  // below.
  const int directory = parent.value.directory.get();
  std::mt19937 random(std::random_device{}());
  std::string temporary;
  UniqueFd fd;
  for (int attempt = 0; attempt < kTemporaryNameTries && !fd.valid(); ++attempt) {
    temporary = TemporaryName(random);
    // O_EXCL and O_NOFOLLOW: a link or a FIFO put where the temporary file
    // goes is neither followed nor replaced; another name is tried.
    fd = UniqueFd(
        ::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // Only a taken name is worth another try; a full or read-only disk would fail the same way 100
    // times.
    if (!fd.valid() && errno != EEXIST) break;
  }
  if (!fd.valid()) {
    if (hostError != nullptr) *hostError = errno;
    return {nullptr, StatusOfErrno(errno, true, kPathNotFound)};
  }
  MediumResult<std::unique_ptr<StagedFile>> staged;
  // The staged file keeps the open directory and the host name found now, so Commit does not
  // resolve the path again. It reports to this medium, which must outlive it.
  staged.value =
      std::make_unique<StagedFile>(*this, std::move(parent.value.directory), std::move(place.value.hostName),
                                   std::move(temporary), std::move(fd));
  return staged;
}

FolderMedium::StagedFile::~StagedFile() {
  // Covers a file that was dropped as well as a Commit that failed. After a successful one the
  // temporary name no longer exists.
  if (!committed_) ::unlinkat(directory_.get(), temporary_.c_str(), 0);
}

bool FolderMedium::StagedFile::Write(std::span<const std::uint8_t> data) {
  const Transfer t = WriteAll(fd_.get(), data);
  // The error stays even if a later write succeeds, so Commit refuses a file with a gap although
  // the caller ignored the result.
  if (!t.ok()) error_ = t.error;
  return t.ok();
}

MediumStatus FolderMedium::StagedFile::Commit() {
  if (committed_) return {};
  if (error_ != 0) return StatusOfErrno(error_, true, kAccessDenied);
  // Has to happen while the descriptor is open. The low and the high 16 bits of the stamp are
  // unpacked separately.
  if (stamp_) {
    const auto t = dos::UnpackDosDateTime(static_cast<std::uint16_t>(*stamp_ & 0xFFFF),
                                          static_cast<std::uint16_t>(*stamp_ >> 16));
    const struct timespec times[2] = {{t, 0}, {t, 0}};
    ::futimens(fd_.get(), times);
  }
  // Errors of a write the file system buffered show at the close.
  if (::close(fd_.Release()) != 0) {
    // Kept so that a second Commit stops at the check above; the descriptor has been released and
    // cannot be closed again.
    error_ = errno;
    return StatusOfErrno(error_, true, kAccessDenied);
  }
  const int directory = directory_.get();
  struct stat st {};
  // Checked just before the rename, because a link or a folder may have appeared since Stage. An
  // absent target passes, as there is nothing to protect.
  if (::fstatat(directory, hostName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
    return MediumStatus::Error(kAccessDenied);
  // The rename swaps the file in one step: a host reader finds either the old contents or the new,
  // not a mixture.
  if (::renameat(directory, temporary_.c_str(), directory, hostName_.c_str()) != 0) {
    error_ = errno;
    return StatusOfErrno(error_, true, kAccessDenied);
  }
  committed_ = true;
  // Comes last, so a name enters the kept listing only when the file really stands there.
  medium_.listings_.Added(directory, {hostName_, false});
  return {};
}

}  // namespace fi::host
