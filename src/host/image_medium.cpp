/*
 * Presents a FAT floppy image as a read-only DOS disk. Path operations go through Present, which
 * asks the source what is in the drive and opens the volume again when the identity differs; they
 * then walk cached directory listings from the root. The volume, its sectors and those listings
 * sit in one shared Disk, which open files hold as well, so a disk change does not pull the data
 * from under them. Changes to the disk end in a DOS error or the write-protect critical error.
 */
#include "host/image_medium.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "dos/paths.hpp"
#include "fat/volume.hpp"
#include "host/disk_sources.hpp"

namespace fi::host {

namespace {

// DOS lists a slot with blanks inside its name ("MY FILE.TXT", which tools
// of the time let through) as it is, and opens it by that name; a name
// with a wildcard or a control character in it, no DOS path could spell.
bool DosListsName(const std::string& name) {
  // Inner blanks become underscores only in the copy that is checked: "MY FILE.TXT" is tested as
  // "MY_FILE.TXT" but keeps its own name. A leading blank is refused outright.
  if (name.empty() || name.front() == ' ') return false;
  std::string spelled = name;
  std::replace(spelled.begin(), spelled.end(), ' ', '_');
  return dos::IsValid83(spelled);
}

// One opening of the image: what open files keep alive when the disk is
// changed under them, as DOS goes on reading a file's clusters.
struct Disk {
  // Declared before volume because members are destroyed in reverse order: the volume reads
  // through this source and has to go first.
  std::shared_ptr<fat::ImageSource> sectors;
  std::unique_ptr<fat::Volume> volume;
  std::uint64_t volumeId = 0;
  // Directory listings by first cluster (0: the root), read once: nothing
  // changes an image while it is in the drive.
  std::map<std::uint32_t, std::vector<fat::DirEntry>> listings;
};

// An open file on the image. It has its own copy of the directory entry and a share of the Disk,
// so it needs neither the medium's current disk nor its listings.
class ImageFile final : public MediumFile {
 public:
  // The reader is built from disk_, not from the parameter, which has been moved from by then.
  // This relies on disk_ being declared before reader_.
  ImageFile(std::shared_ptr<Disk> disk, const fat::DirEntry& entry)
      : disk_(std::move(disk)), entry_(entry), reader_(*disk_->volume, entry) {}

  MediumResult<std::uint32_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    // Reading at or past the end is a success with 0 bytes, not an error. Nearer the start the
    // count is clipped: size 3000, offset 2900 and a 512-byte buffer give n = 100.
    if (offset >= entry_.size) return {};
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(into.size(), entry_.size - offset));
    const fat::Status s = reader_.Read(static_cast<std::uint32_t>(offset), into.first(n));
    if (s != fat::Status::kOk) return {0, StatusOfFat(s)};
    return {n, {}};
  }
  MediumResult<std::uint32_t> WriteAt(std::uint64_t, std::span<const std::uint8_t>) override {
    return {0, MediumStatus::Critical(kCriticalWriteProtected)};
  }
  MediumStatus Truncate(std::uint64_t) override { return MediumStatus::Critical(kCriticalWriteProtected); }
  std::uint64_t Size() override { return entry_.size; }
  // Date in the high half, time in the low half: date 0x1A21 and time 0x6000 give 0x1A216000.
  std::uint32_t DateTime() override { return static_cast<std::uint32_t>(entry_.date) << 16 | entry_.time; }
  MediumStatus SetDateTime(std::uint16_t, std::uint16_t) override {
    return MediumStatus::Critical(kCriticalWriteProtected);
  }
  [[nodiscard]] FileId Id() const override { return {disk_->volumeId, entry_.slotOffset}; }

 private:
  std::shared_ptr<Disk> disk_;
  fat::DirEntry entry_;
  fat::Volume::FileReader reader_;
};

// The drive's view of the image. The pointers that Listing, Find and Lookup hand out lead into
// disk_->listings, so they must not be kept across a call that may reset disk_.
class ImageMedium final : public Medium {
 public:
  explicit ImageMedium(std::unique_ptr<DiskSource> source) : source_(std::move(source)) {}

  MediumStatus Present() override {
    const auto look = source_->Look();
    if (!look.ok()) {
      disk_.reset();
      return look.status;
    }
    // The same identity keeps the volume and its cached listings; otherwise the old disk is
    // dropped before the new one is tried, so a failed opening leaves disk_ empty and the next
    // call tries again.
    if (disk_ && look.value == identity_) return {};
    disk_.reset();
    auto sectors = source_->Sectors();
    if (!sectors.ok()) return sectors.status;
    auto disk = std::make_shared<Disk>();
    disk->sectors = std::move(sectors.value);
    auto opened = fat::Volume::Open(*disk->sectors);
    if (opened.notAnImage) return MediumStatus::Critical(kCriticalUnknownMedium);
    if (!opened.volume) return StatusOfFat(opened.status);
    disk->volume = std::move(opened.volume);
    // Apart from every host device number a folder's FileId holds.
    disk->volumeId = (std::uint64_t{1} << 63) | (look.value >> 1);
    // Stored only once everything has succeeded, so after an ok Present disk_ is set and has a
    // volume.
    disk_ = std::move(disk);
    identity_ = look.value;
    return {};
  }

  // Forces the next Present to open the image again even if the source reports the same identity.
  // Files already open keep their own share of the old Disk.
  void DiskChanged() override { disk_.reset(); }

  MediumResult<std::vector<MediumEntry>> List(const MediumPath& directory) override {
    MediumResult<std::vector<MediumEntry>> out;
    const std::vector<fat::DirEntry>* entries = nullptr;
    out.status = DirectoryListing(directory, entries);
    if (!out.ok()) return out;
    out.value.reserve(entries->size());
    for (const auto& e : *entries) out.value.push_back(EntryOf(e));
    return out;
  }

  MediumResult<MediumEntry> Stat(const MediumPath& path) override {
    const fat::DirEntry* e = nullptr;
    const MediumStatus s = Lookup(path, e);
    if (!s.ok()) return {{}, s};
    return {EntryOf(*e), {}};
  }

  MediumResult<std::unique_ptr<MediumFile>> Open(const MediumPath& path, OpenMode mode) override {
    const fat::DirEntry* e = nullptr;
    const MediumStatus s = Lookup(path, e);
    if (!s.ok()) return {nullptr, s};
    // These refusals are ordinary DOS errors, settled from the directory entry alone, before write
    // protection comes into it.
    if (e->IsDirectory() || (mode != OpenMode::kRead && (e->attributes & kAttrReadOnly) != 0)) {
      return {nullptr, MediumStatus::Error(kAccessDenied)};
    }
    // Opening for writing touches nothing on the disk; the first write does.
    return {std::make_unique<ImageFile>(disk_, *e), {}};
  }

  MediumResult<std::unique_ptr<MediumFile>> Create(const MediumPath& path, std::uint8_t) override {
    return {nullptr, Change(path, false)};
  }
  MediumStatus MakeDirectory(const MediumPath& path) override { return Change(path, true); }
  // The order decides the answer: a missing file is "not found", a directory or read-only file
  // "access denied", and only a file that could otherwise be deleted meets the write-protect
  // error.
  MediumStatus Delete(const MediumPath& path) override {
    const fat::DirEntry* e = nullptr;
    if (const MediumStatus s = Lookup(path, e); !s.ok()) return s;
    if (e->IsDirectory() || (e->attributes & kAttrReadOnly) != 0) return MediumStatus::Error(kAccessDenied);
    return MediumStatus::Critical(kCriticalWriteProtected);
  }

  MediumResult<std::uint64_t> FreeBytes() override {
    if (const MediumStatus s = Present(); !s.ok()) return {0, s};
    const auto& v = *disk_->volume;
    // Widened before multiplying, so the product is formed in 64 bits.
    return {std::uint64_t{v.FreeClusters()} * v.layout().clusterBytes, {}};
  }

 private:
  MediumEntry EntryOf(const fat::DirEntry& e) const {
    MediumEntry m;
    m.name = e.name;
    // Other attribute bits, such as the volume label's, are not passed on.
    m.attribute = e.attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive);
    m.size = e.IsDirectory() ? 0 : e.size;
    m.time = e.time;
    m.date = e.date;
    // The same pair as ImageFile::Id, so a listed entry and the file opened from it compare as
    // one.
    m.id = {disk_->volumeId, e.slotOffset};
    return m;
  }

  // The entries of the directory whose first cluster is given, names
  // upper-cased and the ones DOS cannot spell left out.
  MediumStatus Listing(std::uint32_t cluster, const std::vector<fat::DirEntry>*& out) {
    auto& listings = disk_->listings;
    if (const auto it = listings.find(cluster); it != listings.end()) {
      out = &it->second;
      return {};
    }
    std::vector<fat::DirEntry> entries;
    // A failed read stores nothing in the cache, so a later call reads the directory again.
    if (const fat::Status s = disk_->volume->ListDirectory(cluster, entries); s != fat::Status::kOk) {
      return StatusOfFat(s);
    }
    std::vector<fat::DirEntry> visible;
    for (auto& e : entries) {
      e.name = dos::UpperDos(e.name);
      if (DosListsName(e.name)) visible.push_back(std::move(e));
    }
    // Adding to a std::map does not move its other elements, so pointers to listings handed out
    // earlier stay valid.
    out = &(listings[cluster] = std::move(visible));
    return {};
  }

  // Expects names already upper-cased, as Listing leaves them. If a damaged directory holds a name
  // twice, the first slot wins.
  const fat::DirEntry* Find(const std::vector<fat::DirEntry>& entries, const std::string& name) const {
    const std::string wanted = dos::UpperDos(name);
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == wanted; });
    return it == entries.end() ? nullptr : &*it;
  }

  MediumStatus DirectoryListing(const MediumPath& directory, const std::vector<fat::DirEntry>*& out) {
    // Must come first: Listing uses disk_ without checking it.
    if (const MediumStatus s = Present(); !s.ok()) return s;
    std::uint32_t cluster = 0;
    // For {"A", "B"}, A is found in the root (cluster 0), B in the listing at A's first cluster,
    // and the listing at B's is returned. An empty path skips the loop and gives the root.
    for (const auto& name : directory) {
      const std::vector<fat::DirEntry>* entries = nullptr;
      if (const MediumStatus s = Listing(cluster, entries); !s.ok()) return s;
      const fat::DirEntry* e = Find(*entries, name);
      if (e == nullptr || !e->IsDirectory()) return MediumStatus::Error(kPathNotFound);
      // Cluster 0 is the root's number: a subdirectory there is damage.
      if (e->firstCluster == 0) return MediumStatus::Critical(kCriticalDataError);
      cluster = e->firstCluster;
    }
    return Listing(cluster, out);
  }

  MediumStatus Lookup(const MediumPath& path, const fat::DirEntry*& out) {
    // The root has no entry of its own to return, and the path.end() - 1 below needs at least one
    // component.
    if (path.empty()) return MediumStatus::Error(kAccessDenied);
    const std::vector<fat::DirEntry>* entries = nullptr;
    if (const MediumStatus s = DirectoryListing({path.begin(), path.end() - 1}, entries); !s.ok()) return s;
    out = Find(*entries, path.back());
    return out == nullptr ? MediumStatus::Error(kFileNotFound) : MediumStatus{};
  }

  // What DOS checks before it writes a new entry: the directory is there
  // and, for a new directory, the name is free. Then the disk is needed.
  MediumStatus Change(const MediumPath& path, bool directory) {
    if (path.empty()) return MediumStatus::Error(kAccessDenied);
    const std::vector<fat::DirEntry>* entries = nullptr;
    if (const MediumStatus s = DirectoryListing({path.begin(), path.end() - 1}, entries); !s.ok()) return s;
    const fat::DirEntry* e = Find(*entries, path.back());
    // For Create, an existing plain file is no obstacle, since DOS would overwrite it, so it goes
    // on to the write-protect error. For MakeDirectory, any entry of that name is refused.
    if (e != nullptr && (directory || e->IsDirectory() || (e->attributes & kAttrReadOnly) != 0)) {
      return MediumStatus::Error(kAccessDenied);
    }
    return MediumStatus::Critical(kCriticalWriteProtected);
  }

  std::unique_ptr<DiskSource> source_;
  std::shared_ptr<Disk> disk_;
  // Means something only while disk_ is set; Present tests disk_ first, so the initial 0 is never
  // taken for a known disk.
  std::uint64_t identity_ = 0;
};

}  // namespace

MediumStatus StatusOfFat(fat::Status status) {
  switch (status) {
    case fat::Status::kOk:
      return {};
    case fat::Status::kSectorNotFound:
      return MediumStatus::Critical(kCriticalSectorNotFound);
    case fat::Status::kBadSector:
      return MediumStatus::Critical(kCriticalDataError);
    case fat::Status::kReadFault:
      return MediumStatus::Critical(kCriticalReadFault);
  }
  // Reached only by a value outside the cases above, which counts as a read fault rather than as
  // success.
  return MediumStatus::Critical(kCriticalReadFault);
}

// The volume is not opened here; the first Present does that, so a bad image shows up as a status
// from the drive and not as a null medium.
std::unique_ptr<Medium> OpenImageMedium(std::unique_ptr<DiskSource> source) {
  return std::make_unique<ImageMedium>(std::move(source));
}

std::unique_ptr<Medium> OpenImageMedium(const std::filesystem::path& image) {
  return OpenImageMedium(RawImageFile(image));
}

}  // namespace fi::host
