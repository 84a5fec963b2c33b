/*
 * Serves DOS file requests from a host folder, working relative to open descriptors. Present opens
 * the folder as root_ and has to succeed before a directory can be opened. OpenDirectory walks
 * down from root_ through the kept listings; ParentOf builds on it and hands over the last
 * directory with the entry found there, if there is one. Operations on DOS names act relative to
 * that directory, and those that add or remove a name tell listings_. The host-file methods start
 * from OpenDirectory but take exact host names, past the DOS mapping.
 */
#include "host/folder_medium.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "dos/dates.hpp"
#include "dos/paths.hpp"

namespace fi::host {
namespace fs = std::filesystem;

namespace {

// O_DIRECTORY and O_NOFOLLOW make the open itself refuse a file or a symbolic link, so no separate
// check can be overtaken by a change.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Only the owner's write bit counts, not whether this process could write: mode 0444 is read-only,
// 0644 is not.
bool HostReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

FileId IdOf(const struct stat& st) {
  // Device 0 exists (some virtual file systems); the +1 keeps "unknown" apart.
  return {static_cast<std::uint64_t>(st.st_dev) + 1, static_cast<std::uint64_t>(st.st_ino)};
}

// The packed stamp holds the date in its upper 16 bits and the time in its lower: 0x5A216000 gives
// date 0x5A21 and time 0x6000. Sizes that do not fit 32 bits are shown as 4294967295.
MediumEntry EntryOf(const std::string& dosName, const struct stat& st) {
  MediumEntry entry;
  entry.name = dosName;
  if (S_ISDIR(st.st_mode)) {
    entry.attribute = kAttrDirectory;
  } else {
    entry.attribute = static_cast<std::uint8_t>(kAttrArchive | (HostReadOnly(st) ? kAttrReadOnly : 0));
    entry.size = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), UINT32_MAX));
  }
  const auto stamp = dos::PackDosDateTime(st.st_mtime);
  entry.date = static_cast<std::uint16_t>(stamp >> 16);
  entry.time = static_cast<std::uint16_t>(stamp & 0xFFFF);
  entry.id = IdOf(st);
  return entry;
}

// Reads errno at the moment of the call, so it has to come directly after the host call that
// failed, before any cleanup that could overwrite it.
MediumStatus Errno(bool writing, std::uint16_t notFound) { return StatusOfErrno(errno, writing, notFound); }

// An open file that owns its descriptor. A date set through SetDateTime is remembered in stamp_,
// because later writes would make the host replace it with the current time.
class FolderFile final : public MediumFile {
 public:
  FolderFile(UniqueFd fd, FileId id) : fd_(std::move(fd)), id_(id) {}
  ~FolderFile() override {
    // Writes made after SetDateTime have moved the host's time, so the stamp is applied once more
    // while the descriptor is still open.
    if (stamp_) Stamp(*stamp_);
  }
  FolderFile(const FolderFile&) = delete;
  FolderFile& operator=(const FolderFile&) = delete;

  MediumResult<std::uint32_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    const Transfer t = ReadAllAt(fd_.get(), into, offset);
    const auto done = static_cast<std::uint32_t>(t.done);
    // The count goes back together with the error, so the caller knows how much of the buffer was
    // filled before the failure.
    if (!t.ok()) return {done, StatusOfErrno(t.error, false, kAccessDenied)};
    return {done, {}};
  }

  MediumResult<std::uint32_t> WriteAt(std::uint64_t offset, std::span<const std::uint8_t> from) override {
    const Transfer t = WriteAllAt(fd_.get(), from, offset);
    const auto done = static_cast<std::uint32_t>(t.done);
    // A full disk takes what fits and reports no error; the caller sees the
    // short count, as DOS shows it.
    if (t.ok() || t.error == ENOSPC || t.error == EFBIG || t.error == EDQUOT) return {done, {}};
    return {done, StatusOfErrno(t.error, true, kAccessDenied)};
  }

  MediumStatus Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) return Errno(true, kAccessDenied);
    return {};
  }

  std::uint64_t Size() override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
  }

  std::uint32_t DateTime() override {
    // A stamp set on this handle wins over the host's time, which may already have moved through a
    // write.
    if (stamp_) return *stamp_;
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return dos::PackDosDateTime(0);
    return dos::PackDosDateTime(st.st_mtime);
  }

  MediumStatus SetDateTime(std::uint16_t time, std::uint16_t date) override {
    // Date above time, the layout Stamp takes apart again. It is stored before the host is asked,
    // so the destructor has it too.
    stamp_ = std::uint32_t{date} << 16 | time;
    if (!Stamp(*stamp_)) return MediumStatus::Error(kAccessDenied);
    return {};
  }

  [[nodiscard]] FileId Id() const override { return id_; }

 private:
  bool Stamp(std::uint32_t stamp) {
    const auto t = dos::UnpackDosDateTime(static_cast<std::uint16_t>(stamp & 0xFFFF),
                                          static_cast<std::uint16_t>(stamp >> 16));
    // Access and modification time both get the stamp, with no fraction of a second.
    const struct timespec times[2] = {{t, 0}, {t, 0}};
    return ::futimens(fd_.get(), times) == 0;
  }

  UniqueFd fd_;
  FileId id_;
  std::optional<std::uint32_t> stamp_;
};

// A regular file opened under a name the listing gave: O_NOFOLLOW refuses a
// symbolic link put there since, O_NONBLOCK keeps a FIFO from blocking the
// open, and what is not a regular file is not the file DOS saw.
MediumResult<UniqueFd> OpenRegular(int directory, const std::string& hostName, int flags, bool writing,
                                   struct stat& st) {
  UniqueFd fd(::openat(directory, hostName.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return {{}, Errno(writing, kFileNotFound)};
  // st describes the object that was really opened, not whatever the name stands for now. Callers
  // rely on this for the file's identity and size.
  if (::fstat(fd.get(), &st) != 0) return {{}, Errno(writing, kFileNotFound)};
  if (!S_ISREG(st.st_mode)) return {{}, MediumStatus::Error(kFileNotFound)};
  // O_NONBLOCK was needed only for the open; later reads and writes are to work in the ordinary
  // way.
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status >= 0) ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
  return {std::move(fd), {}};
}

}  // namespace

FolderMedium::FolderMedium(const fs::path& folder, bool createOnUse) : createOnUse_(createOnUse) {
  std::error_code ec;
  const auto absolute = fs::absolute(folder, ec);
  // The weak form accepts a path whose last parts do not exist yet, as happens when the folder is
  // only made on first use. If resolving fails, the absolute path is merely tidied as text.
  const auto canonical = fs::weakly_canonical(ec ? folder : absolute, ec);
  folder_ = ec ? absolute.lexically_normal() : canonical;
}

MediumStatus FolderMedium::Present() {
  if (createOnUse_) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // Cleared only on success, so a failed attempt is repeated at the next call. Once the folder
    // has been made, its later disappearance counts as a drive that is not ready, and it is not
    // made again.
    if (!ec) createOnUse_ = false;
  }
  struct stat st {};
  if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    root_.Reset();
    return MediumStatus::Critical(kCriticalNotReady);
  }
  // Device and inode tell whether the path still leads to the folder already open; if so, root_
  // and the listings stay in use.
  if (root_.valid() && st.st_dev == rootDevice_ && st.st_ino == rootInode_) return {};
  // Another folder at the path: another disk in the drive.
  listings_.Clear();
  root_ = UniqueFd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The identity is taken again from the opened descriptor, since the path may have come to mean
  // another folder after the first stat.
  if (!root_.valid() || ::fstat(root_.get(), &st) != 0) {
    root_.Reset();
    return MediumStatus::Critical(kCriticalNotReady);
  }
  rootDevice_ = st.st_dev;
  rootInode_ = st.st_ino;
  return {};
}

// An empty path yields the root itself. For SPIELE, DATEN the walk opens ".", looks up SPIELE in
// its listing, opens it under the host spelling found there, and repeats this for DATEN.
MediumResult<UniqueFd> FolderMedium::OpenDirectory(const MediumPath& directory) {
  if (!root_.valid()) return {{}, MediumStatus::Critical(kCriticalNotReady)};
  // Opening "." gives the caller a descriptor of its own, which can be moved and closed without
  // touching root_.
  UniqueFd here(::openat(root_.get(), ".", kDirectoryFlags));
  if (!here.valid()) return {{}, Errno(false, kPathNotFound)};
  for (const auto& component : directory) {
    MediumStatus status;
    const auto* listing = listings_.Of(here.get(), status);
    if (listing == nullptr) return {{}, status};
    const auto found = listing->Find(component);
    // A file in the middle of a path is answered like a missing directory.
    if (!found || !found->directory) return {{}, MediumStatus::Error(kPathNotFound)};
    UniqueFd next(::openat(here.get(), found->hostName.c_str(), kDirectoryFlags));
    // Gone or replaced (by a symbolic link, say) since it was listed.
    if (!next.valid()) return {{}, Errno(false, kPathNotFound)};
    here = std::move(next);
  }
  return {std::move(here), {}};
}

// A missing last component is no error here: entry stays empty and the caller decides, since
// Create and MakeDirectory need just that case. An empty path means the root, which has no parent,
// and fails.
MediumResult<FolderMedium::Parent> FolderMedium::ParentOf(const MediumPath& path) {
  if (path.empty()) return {{}, MediumStatus::Error(kFileNotFound)};
  auto directory = OpenDirectory(MediumPath(path.begin(), path.end() - 1));
  if (!directory.ok()) return {{}, directory.status};
  Parent parent;
  parent.dosName = dos::UpperDos(path.back());
  MediumStatus status;
  const auto* listing = listings_.Of(directory.value.get(), status);
  if (listing == nullptr) return {{}, status};
  // Find hands out a copy of the entry, so it stays usable after the listing has been changed or
  // dropped.
  parent.entry = listing->Find(parent.dosName);
  parent.directory = std::move(directory.value);
  return {std::move(parent), {}};
}

MediumResult<std::vector<MediumEntry>> FolderMedium::List(const MediumPath& directory) {
  auto opened = OpenDirectory(directory);
  if (!opened.ok()) return {{}, opened.status};
  MediumStatus status;
  const auto* listing = listings_.Of(opened.value.get(), status);
  if (listing == nullptr) return {{}, status};
  std::vector<MediumEntry> entries;
  entries.reserve(listing->entries.size());
  listing->entries.ForEach([&](const std::string& name, const auto& host) {
    struct stat st {};
    // The listing knows only names and kinds, so size, date and attributes are asked for afresh.
    // An entry that has vanished is left out without failing the whole list.
    if (::fstatat(opened.value.get(), host.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    // An entry that has changed its kind since it was listed, such as a file replaced by a
    // directory or a link, is left out too.
    if (S_ISDIR(st.st_mode) != host.info || (!host.info && !S_ISREG(st.st_mode))) return;
    entries.push_back(EntryOf(name, st));
  });
  return {std::move(entries), {}};
}

MediumResult<MediumEntry> FolderMedium::Stat(const MediumPath& path) {
  auto parent = ParentOf(path);
  if (!parent.ok()) return {{}, parent.status};
  if (!parent.value.entry) return {{}, MediumStatus::Error(kFileNotFound)};
  struct stat st {};
  if (::fstatat(parent.value.directory.get(), parent.value.entry->hostName.c_str(), &st,
                AT_SYMLINK_NOFOLLOW) != 0)
    return {{}, Errno(false, kFileNotFound)};
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return {{}, MediumStatus::Error(kFileNotFound)};
  // The entry carries the DOS name that was asked for, in upper case, not the host spelling.
  return {EntryOf(parent.value.dosName, st), {}};
}

MediumResult<std::unique_ptr<MediumFile>> FolderMedium::Open(const MediumPath& path, OpenMode mode) {
  auto parent = ParentOf(path);
  if (!parent.ok()) return {nullptr, parent.status};
  const auto& entry = parent.value.entry;
  if (!entry) return {nullptr, MediumStatus::Error(kFileNotFound)};
  if (entry->directory) return {nullptr, MediumStatus::Error(kAccessDenied)};
  const bool writing = mode != OpenMode::kRead;
  const int flags = mode == OpenMode::kRead ? O_RDONLY : mode == OpenMode::kWrite ? O_WRONLY : O_RDWR;
  struct stat st {};
  // DOS refuses to open a read-only file for writing, whoever asks.
  if (writing &&
      ::fstatat(parent.value.directory.get(), entry->hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      HostReadOnly(st))
    return {nullptr, MediumStatus::Error(kAccessDenied)};
  // Fills st anew from the opened file, so the identity given to FolderFile belongs to the
  // descriptor it holds.
  auto fd = OpenRegular(parent.value.directory.get(), entry->hostName, flags, writing, st);
  if (!fd.ok()) return {nullptr, fd.status};
  return {std::make_unique<FolderFile>(std::move(fd.value), IdOf(st)), {}};
}

MediumResult<std::unique_ptr<MediumFile>> FolderMedium::Create(const MediumPath& path,
                                                               std::uint8_t attributes) {
  auto parent = ParentOf(path);
  if (!parent.ok()) return {nullptr, parent.status};
  const int directory = parent.value.directory.get();
  struct stat st {};
  UniqueFd fd;
  if (const auto& entry = parent.value.entry) {
    // An existing file is emptied where it is, under its host spelling.
    if (entry->directory) return {nullptr, MediumStatus::Error(kAccessDenied)};
    // If this query fails, the code goes on, and OpenRegular meets and reports the problem.
    if (::fstatat(directory, entry->hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && HostReadOnly(st))
      return {nullptr, MediumStatus::Error(kAccessDenied)};
    auto opened = OpenRegular(directory, entry->hostName, O_RDWR | O_TRUNC, true, st);
    // The name was listed but is gone or no longer a regular file. For a create, "file not found"
    // would make no sense to the caller, so it becomes "access denied".
    if (!opened.ok())
      return {nullptr,
              opened.status.error == kFileNotFound ? MediumStatus::Error(kAccessDenied) : opened.status};
    fd = std::move(opened.value);
  } else {
    // A new name. O_EXCL: whatever stands there already is invisible to DOS
    // (a symbolic link, a FIFO) and is neither replaced nor written through.
    const auto host = dos::HostNameOfDosName(path.back());
    if (!host) return {nullptr, MediumStatus::Error(kAccessDenied)};
    fd = UniqueFd(
        ::openat(directory, host->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) return {nullptr, Errno(true, kPathNotFound)};
    if (::fstat(fd.get(), &st) != 0) st = {};
    // Entered only after the host has made the file, so that the next lookup finds it without
    // reading the directory again.
    listings_.Added(directory, {*host, false});
  }
  // The handle stays writable, as under DOS; only later opens are refused.
  if ((attributes & kAttrReadOnly) != 0) ::fchmod(fd.get(), 0444);
  return {std::make_unique<FolderFile>(std::move(fd), IdOf(st)), {}};
}

MediumStatus FolderMedium::MakeDirectory(const MediumPath& path) {
  auto parent = ParentOf(path);
  if (!parent.ok()) return parent.status;
  // A file of that name is as much in the way as a directory.
  if (parent.value.entry) return MediumStatus::Error(kAccessDenied);
  const auto host = dos::HostNameOfDosName(path.back());
  if (!host) return MediumStatus::Error(kAccessDenied);
  // Something DOS cannot see may still hold the name; mkdirat then fails and leaves it untouched.
  if (::mkdirat(parent.value.directory.get(), host->c_str(), 0777) != 0) return Errno(true, kPathNotFound);
  listings_.Added(parent.value.directory.get(), {*host, true});
  return {};
}

MediumStatus FolderMedium::Delete(const MediumPath& path) {
  auto parent = ParentOf(path);
  if (!parent.ok()) return parent.status;
  const auto& entry = parent.value.entry;
  if (!entry) return MediumStatus::Error(kFileNotFound);
  const int directory = parent.value.directory.get();
  struct stat st {};
  // The listing does not record permissions, so the read-only state has to come from the host now.
  if (::fstatat(directory, entry->hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return Errno(true, kFileNotFound);
  // DOS refuses to delete a directory or a read-only file, whoever asks.
  if (!S_ISREG(st.st_mode) || HostReadOnly(st)) return MediumStatus::Error(kAccessDenied);
  if (::unlinkat(directory, entry->hostName.c_str(), 0) != 0) return Errno(true, kFileNotFound);
  // With GONE.TXT and gone.txt side by side, the upper-case one comes first in byte order and is
  // deleted first; after this call the DOS name means gone.txt.
  listings_.Removed(directory, entry->hostName);
  return {};
}

MediumResult<std::uint64_t> FolderMedium::FreeBytes() {
  if (!root_.valid()) return {0, MediumStatus::Critical(kCriticalNotReady)};
  struct statvfs vfs {};
  if (::fstatvfs(root_.get(), &vfs) != 0) return {0, Errno(false, kAccessDenied)};
  // f_bavail leaves out blocks reserved for the superuser and is counted in units of f_frsize:
  // 1000 blocks of 4096 bytes give 4096000. The product is formed in 64 bits.
  return {std::uint64_t{vfs.f_bavail} * vfs.f_frsize, {}};
}

MediumResult<FolderMedium::Located> FolderMedium::Locate(const MediumPath& path) {
  auto parent = ParentOf(path);
  if (!parent.ok()) return {{}, parent.status};
  if (!parent.value.entry || parent.value.entry->directory) return {{}, MediumStatus::Error(kFileNotFound)};
  // Only the directory is moved out of the parent; the entry is still whole when its host name is
  // copied.
  return {Located{std::move(parent.value.directory), parent.value.entry->hostName}, {}};
}

// Never fails. With Spiele on the host and nothing called NEU.TXT in it, SPIELE, NEU.TXT becomes
// the folder, then Spiele, then the host spelling of NEU.TXT.
fs::path FolderMedium::HostPath(const MediumPath& path) {
  fs::path host = folder_;
  // Without an open root the descriptor is invalid from the start, and each component goes by its
  // spelling alone.
  UniqueFd here(root_.valid() ? ::openat(root_.get(), ".", kDirectoryFlags) : -1);
  for (const auto& component : path) {
    std::string name = dos::HostNameOfDosName(component).value_or(component);
    MediumStatus status;
    const Listing* listing = here.valid() ? listings_.Of(here.get(), status) : nullptr;
    const auto found = listing != nullptr ? listing->Find(component) : std::nullopt;
    if (found) {
      name = found->hostName;
      // Below a file nothing can be looked up, so the descriptor is given up and the remaining
      // components are added as spelled.
      here = found->directory ? UniqueFd(::openat(here.get(), name.c_str(), kDirectoryFlags)) : UniqueFd();
    } else {
      here.Reset();
    }
    host /= name;
  }
  return host;
}

MediumResult<std::string> FolderMedium::ReadHostFile(const MediumPath& directory, const std::string& hostName,
                                                     std::size_t maxBytes) {
  auto opened = OpenDirectory(directory);
  if (!opened.ok()) return {{}, opened.status};
  struct stat st {};
  auto fd = OpenRegular(opened.value.get(), hostName, O_RDONLY, false, st);
  if (!fd.ok()) return {{}, fd.status};
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return {{}, MediumStatus::Error(kAccessDenied)};
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  const Transfer t =
      ReadAll(fd.value.get(), std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  if (!t.ok()) return {{}, StatusOfErrno(t.error, false, kAccessDenied)};
  // The file may have shrunk since its size was taken; the unread tail of zero bytes is cut off.
  bytes.resize(t.done);
  return {std::move(bytes), {}};
}

MediumStatus FolderMedium::ReplaceHostFile(const MediumPath& directory, const std::string& hostName,
                                           std::string_view bytes) {
  auto opened = OpenDirectory(directory);
  if (!opened.ok()) return opened.status;
  const int dir = opened.value.get();
  // It lies in the same directory because a rename cannot cross file systems.
  const std::string temporary = hostName + ".new";
  // A temporary file left by a run that died is ours to replace, but never
  // a link someone put there: it is removed, not followed.
  ::unlinkat(dir, temporary.c_str(), 0);
  UniqueFd fd(::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid()) return Errno(true, kAccessDenied);
  // The target has not been touched yet, so on a failed write only the temporary file has to go.
  if (const Transfer t = WriteAll(fd.get(), bytes); !t.ok()) {
    ::unlinkat(dir, temporary.c_str(), 0);
    return StatusOfErrno(t.error, true, kAccessDenied);
  }
  if (::renameat(dir, temporary.c_str(), dir, hostName.c_str()) != 0) {
    // Taken before the cleanup, whose own unlinkat could overwrite errno.
    const auto status = Errno(true, kAccessDenied);
    ::unlinkat(dir, temporary.c_str(), 0);
    return status;
  }
  return {};
}

MediumStatus FolderMedium::AppendHostFile(const MediumPath& directory, const std::string& hostName,
                                          std::string_view bytes) {
  auto opened = OpenDirectory(directory);
  if (!opened.ok()) return opened.status;
  struct stat st {};
  // O_APPEND has the host place each write at the current end of the file. Without O_CREAT, a
  // missing file is an error and is not made.
  auto fd = OpenRegular(opened.value.get(), hostName, O_WRONLY | O_APPEND, true, st);
  if (!fd.ok()) return fd.status;
  if (const Transfer t = WriteAll(fd.value.get(), bytes); !t.ok())
    return StatusOfErrno(t.error, true, kAccessDenied);
  return {};
}

MediumStatus FolderMedium::RemoveHostFile(const MediumPath& directory, const std::string& hostName) {
  auto opened = OpenDirectory(directory);
  if (!opened.ok()) return opened.status;
  struct stat st {};
  if (::fstatat(opened.value.get(), hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return Errno(true, kFileNotFound);
  // Unlike Delete, this removes a read-only file too; only the kind of entry matters.
  if (!S_ISREG(st.st_mode)) return MediumStatus::Error(kAccessDenied);
  if (::unlinkat(opened.value.get(), hostName.c_str(), 0) != 0) return Errno(true, kFileNotFound);
  return {};
}

MediumResult<std::vector<std::string>> FolderMedium::HostNames(const MediumPath& directory) {
  auto opened = OpenDirectory(directory);
  if (!opened.ok()) return {{}, opened.status};
  // Reads the directory itself, because the kept listings leave out names DOS cannot see.
  DirStream dir(opened.value.get());
  if (!dir.valid()) return {{}, Errno(false, kPathNotFound)};
  std::vector<std::string> names;
  while (const dirent* e = dir.Next()) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return {std::move(names), {}};
}

MediumStatus FolderMedium::RemoveDirectory(const MediumPath& path) {
  // The root is caught first, since ParentOf would answer an empty path with "file not found".
  if (path.empty()) return MediumStatus::Error(kAccessDenied);
  auto parent = ParentOf(path);
  if (!parent.ok()) return parent.status;
  const auto& entry = parent.value.entry;
  if (!entry || !entry->directory) return MediumStatus::Error(kPathNotFound);
  const int directory = parent.value.directory.get();
  if (::unlinkat(directory, entry->hostName.c_str(), AT_REMOVEDIR) != 0) {
    // The host itself refuses a directory that holds anything, including names DOS cannot see, so
    // no count is needed beforehand. POSIX allows either of these two codes for it.
    if (errno == ENOTEMPTY || errno == EEXIST) return MediumStatus::Error(kAccessDenied);
    return Errno(true, kPathNotFound);
  }
  listings_.Removed(directory, entry->hostName);
  return {};
}

}  // namespace fi::host
