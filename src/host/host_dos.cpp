/*
 * Answers DOS file, directory, drive and program calls using the media in each drive. A path goes
 * through Resolve to a drive and its components, then RunOnDisk hands the medium now in that drive
 * to the operation; Run turns critical conditions into questions to the handler and repeats the
 * operation on a retry. Open files live in a handle table, and reads and writes go from there to
 * the medium's file. Failed searches are remembered for each drive, so a later AskForDisk can tell
 * the user what was being looked for. When an events object is set, it hears of successful
 * changes.
 */
#include "host/host_dos.hpp"

#include <algorithm>
#include <climits>

#include "dos/paths.hpp"
#include "dos/program_end.hpp"
#include "host/folder_medium.hpp"
#include "host/media.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace fi::host {
namespace fs = std::filesystem;

namespace {

// The largest signed 32-bit number. With it the doubling in DiskFreeFromBytes ends at 64 sectors
// per cluster and 65535 clusters, so both results fit into 16 bits.
constexpr std::uint32_t kMaxDosFreeBytes = 2'147'483'647;

CriticalError CriticalOf(std::uint8_t code, std::uint8_t drive, bool writing) {
  CriticalError e;
  e.code = code;
  e.drive = drive;
  e.di = code;
  // The high byte is 0x3E for reading and 0x3F for writing, the low byte is the drive: a write on
  // drive 2 gives 0x3F02.
  e.ax = static_cast<std::uint16_t>(((0x38 | 0x06 | (writing ? 1 : 0)) << 8) | drive);
  return e;
}

// False for an empty range, so a path of a single component has no directories that could fail
// here.
template <class It>
bool AnyDeviceName(It first, It last) {
  return std::any_of(first, last, [](const std::string& c) { return dos::IsDeviceName(c); });
}

// Directories and patterns that are kept go through this, so they can later be compared without
// regard to the caller's spelling.
MediumPath Upper(MediumPath components) {
  for (auto& c : components) c = dos::UpperDos(c);
  return components;
}

}  // namespace

// A critical condition wins over the error code, which is then kOk and not looked at. Drive 0 is
// only filled in for now; Run puts in the real one.
HostDos::Outcome HostDos::OutcomeOf(const MediumStatus& status, bool writing) {
  if (!status.critical) return {status.error, std::nullopt};
  return {kOk, CriticalOf(*status.critical, 0, writing)};
}

std::vector<std::string> HostDosConfig::HostEnvironment() {
  std::vector<std::string> env;
  // The list ends with a null pointer, and environ itself can be null when the environment has
  // been cleared.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

// Takes over the drives, the current drive and the current directories; the rest of the
// configuration keeps its defaults.
HostDosConfig MakeHostDosConfig(DriveSetup setup) {
  HostDosConfig config;
  config.drives = std::move(setup.map);
  config.currentDrive = setup.currentDrive;
  config.currentDirectories = std::move(setup.currentDirectories);
  return config;
}

// Expresses a byte count in clusters that a 16-bit count can hold. For 100,000,000 bytes, 1 and 2
// sectors per cluster give 195312 and 97656 clusters, both too many; 4 give 48828. The remainder
// below one cluster, here 256 bytes, is dropped.
DiskFree DiskFreeFromBytes(std::uint64_t freeBytes) {
  // The cap comes before the narrowing: 5 GiB cut to 32 bits would look like 1 GiB.
  const auto bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(freeBytes, kMaxDosFreeBytes));
  DiskFree free;
  free.valid = true;
  free.bytesPerSector = 512;
  free.sectorsPerCluster = 1;
  while (bytes / (512u * free.sectorsPerCluster) > 0xFFFF)
    free.sectorsPerCluster = static_cast<std::uint16_t>(free.sectorsPerCluster * 2);
  free.freeClusters = bytes / (512u * free.sectorsPerCluster);
  return free;
}

// The end of memory is added up in 32 bits, since 0x9000 + 0x8000 would wrap to 0x1000 in 16. It
// is capped at the end of conventional memory but does not fall below the PSP. The argument has
// been moved from, so everything after config_ reads the member.
HostDos::HostDos(HostDosConfig config)
    : config_(std::move(config)),
      current_(config_.currentDrive),
      memoryTop_(static_cast<std::uint16_t>(
          std::min<std::uint32_t>(std::uint32_t{config_.pspSegment} + config_.programParagraphs,
                                  std::max<std::uint32_t>(config_.pspSegment, kConventionalMemoryEnd)))),
      arena_(memoryTop_),
      faults_(config_.faults) {
  // The configured drives and the drive sets share their index. A drive without media stays empty,
  // and an empty set is what the methods below take for a missing drive.
  for (std::size_t d = 0; d < drives_.size(); ++d) {
    const auto& media = config_.drives.drives[d];
    for (const auto& path : media.media) {
      // A ZIP of images adds each of them, in order, as the next disks.
      for (auto& opened : OpenMedia(path, media.createOnUse))
        drives_[d].Add(std::move(opened.medium), std::move(opened.label));
    }
  }
}

HostDos::~HostDos() = default;

// Completes a path with the current drive and that drive's current directory: "SAVE.DAT" on A: in
// \GAME becomes drive 0 with GAME and SAVE.DAT. Nothing is looked up on the disk, so the result
// may name something that does not exist.
std::optional<HostDos::Resolved> HostDos::Resolve(const std::string& dosPath) {
  const auto parsed =
      dos::ParseDosPath(dosPath, current_, [this](std::uint8_t d) { return config_.currentDirectories[d]; });
  if (!parsed || drives_[*parsed->drive].empty()) return std::nullopt;
  const auto& parts = parsed->components;
  // A device is no directory: a path through one is not found.
  if (!parts.empty() && AnyDeviceName(parts.begin(), parts.end() - 1)) return std::nullopt;
  // A device at the end is only marked, because the callers answer differently: Open denies
  // access, ChangeDirectory finds no path.
  const bool device = !parts.empty() && dos::IsDeviceName(parts.back());
  return Resolved{*parsed->drive, parts, parsed->trailingSeparator, device};
}

// Repeats the attempt until it ends without a critical condition or the handler gives up. An
// attempt therefore starts from the beginning each time and has to reset whatever an earlier round
// left behind.
std::uint16_t HostDos::Run(std::uint8_t drive, const std::function<Outcome()>& attempt) const {
  while (true) {
    const auto outcome = attempt();
    if (!outcome.critical) return outcome.error;
    auto error = *outcome.critical;
    error.drive = drive;
    // Only the low byte is replaced, so the part that tells reading from writing survives: 0x3E00
    // on drive 2 becomes 0x3E02.
    if (!error.notDiskError) error.ax = static_cast<std::uint16_t>((error.ax & 0xFF00) | drive);
    // Without a handler, and when it lets the operation fail (or ignore the
    // error, which a file operation cannot honestly do), the caller gets the
    // extended error code of the condition; the second kind counts as a
    // general failure.
    const std::uint16_t failed =
        error.notDiskError ? std::uint16_t{kGeneralFailure} : DosErrorOfCriticalCode(error.code);
    // Without a handler there is nobody to change the disk, and repeating would go on forever.
    if (!handler_) return failed;
    switch (handler_(error)) {
      case CriticalAnswer::kRetry: {
        // The user has been at the drive: for "no disk" the next disk of the
        // set goes in, and whatever is in the drive now is read afresh.
        if (!error.notDiskError && error.code == kCriticalNotReady) {
          drives_[drive].InsertNext();
        } else {
          drives_[drive].Touched();
        }
        // Continues the outer loop, not the switch, and so makes the next attempt.
        continue;
      }
      // DOS would end the program with its own exit; here every end goes
      // through EndProgram.
      case CriticalAnswer::kTerminate:
        // Must not return, or control would run on into the cases below.
        EndProgram(kExitError);
      case CriticalAnswer::kIgnore:
      case CriticalAnswer::kFail:
        return failed;
    }
    // Reached only for an answer that is none of the four cases.
    return failed;
  }
}

// Looks up the medium and checks its presence inside the attempt. A retry may have put another
// disk in, and a reference taken outside would still mean the old one.
std::uint16_t HostDos::RunOnDisk(std::uint8_t drive, const std::function<Outcome(Medium&)>& attempt) const {
  return Run(drive, [&]() -> Outcome {
    auto& medium = InDrive(drive);
    if (const auto present = medium.Present(); !present.ok()) return OutcomeOf(present, false);
    return attempt(medium);
  });
}

// Tells the drive's set which disk the program asks for and renews the help text. The text needs
// an earlier failed search on this drive, so Looked has to have run before the prompt; otherwise
// the help stays empty.
void HostDos::AskForDisk(std::uint8_t drive, char disk) {
  if (drive >= drives_.size()) return;
  drives_[drive].AskedFor(disk);
  promptDrive_ = drive;
  help_.clear();
  if (sought_[drive]) help_ = PromptHelp(drives_[drive], drive, disk, *sought_[drive]);
  if (!help_.empty() && tell_) tell_(help_);
}

// Remembers the last search on a drive that failed. A successful one leaves that memory alone and
// clears the help only if it found the very name, in the same directory and drive, that the prompt
// was about.
void HostDos::Looked(std::uint8_t drive, const MediumPath& directory, const std::string& pattern,
                     bool found) {
  Sought looked{Upper(directory), dos::UpperDos(pattern)};
  if (!found) {
    sought_[drive] = std::move(looked);
    return;
  }
  // The name of the last prompt found: the user got the right disk in.
  if (promptDrive_ == drive && sought_[drive] && sought_[drive]->directory == looked.directory &&
      sought_[drive]->pattern == looked.pattern)
    help_.clear();
}

// Works on the drive of the last prompt, or on the current drive when there was none. The text
// returned describes the result either way, for instance "drive A: has no other disk".
std::string HostDos::InsertNextDisk() {
  const std::uint8_t drive = promptDrive_.value_or(current_);
  auto& set = drives_[drive];
  const std::string letter = std::string(1, static_cast<char>('A' + drive)) + ":";
  if (set.size() < 2) return "drive " + letter + " has no other disk";
  set.InsertNext();
  return DiskOfSet(set, set.inserted()) + " is in drive " + letter + " now";
}

std::optional<std::string> HostDos::WrongFirstDisk(const std::string& name) const {
  // The qualifier is needed: inside the class the plain name means this method and hides the free
  // function.
  return host::WrongFirstDisk(drives_[current_], current_,
                              {config_.currentDirectories[current_], dos::UpperDos(name)});
}

// Counts drives from 0, whereas CurrentDirectory and FreeSpace take 0 as the current drive and 1
// as A:. A missing or empty drive is ignored and the current one stays.
void HostDos::SelectDrive(std::uint8_t drive) {
  if (drive < drives_.size() && !drives_[drive].empty()) current_ = drive;
}

DosResult<std::string> HostDos::CurrentDirectory(std::uint8_t drive) const {
  const std::uint8_t d = drive == 0 ? current_ : static_cast<std::uint8_t>(drive - 1);
  if (d >= drives_.size() || drives_[d].empty()) return {"", kInvalidDrive};
  // DOS answers without the drive and the leading "\".
  dos::Path path;
  // The drive is left unset, so the text has none to show.
  path.components = config_.currentDirectories[d];
  return {path.Text(), kOk};
}

// Sets the directory of the drive named in the path and does not switch to it: a path on C: given
// while A: is current changes only C:'s directory.
std::uint16_t HostDos::ChangeDirectory(const std::string& path) {
  const auto at = Resolve(path);
  if (!at || at->device) return kPathNotFound;
  return RunOnDisk(at->drive, [&](Medium& medium) -> Outcome {
    // The root exists on every disk and needs no lookup, but RunOnDisk still insists that a disk
    // is there.
    if (!at->components.empty()) {
      const auto entry = medium.Stat(at->components);
      // A critical condition goes on to the handler; other failures, and a name that is a file,
      // become "path not found".
      if (entry.status.critical) return OutcomeOf(entry.status, false);
      if (!entry.ok() || !entry.value.directory()) return {kPathNotFound, {}};
    }
    config_.currentDirectories[at->drive] = Upper(at->components);
    return {};
  });
}

std::uint16_t HostDos::MakeDirectory(const std::string& path) {
  const auto at = Resolve(path);
  if (!at) return kPathNotFound;
  if (at->components.empty() || at->device) return kAccessDenied;  // the root is there already
  const auto error = RunOnDisk(
      at->drive, [&](Medium& medium) { return OutcomeOf(medium.MakeDirectory(at->components), true); });
  // Told only after success and outside the attempt, so retries do not report the same directory
  // twice.
  if (error == kOk && events_ != nullptr) events_->DirectoryMade(PlaceOf(at->drive, at->components));
  return error;
}

std::uint16_t HostDos::DeleteFile(const std::string& path) {
  const auto at = Resolve(path);
  if (!at) return kPathNotFound;
  // A trailing separator names a directory, and a directory is no file to delete.
  if (at->components.empty() || at->trailingSeparator) return kFileNotFound;
  if (at->device) return kAccessDenied;
  const auto error =
      RunOnDisk(at->drive, [&](Medium& medium) { return OutcomeOf(medium.Delete(at->components), true); });
  if (error == kOk && events_ != nullptr) events_->FileDeleted(PlaceOf(at->drive, at->components));
  return error;
}

// A missing drive or a failed query both return the default answer; the valid flag is set only by
// DiskFreeFromBytes. The error itself is dropped.
DiskFree HostDos::FreeSpace(std::uint8_t drive) const {
  const std::uint8_t d = drive == 0 ? current_ : static_cast<std::uint8_t>(drive - 1);
  if (d >= drives_.size() || drives_[d].empty()) return {};
  DiskFree free;
  RunOnDisk(d, [&](Medium& medium) -> Outcome {
    const auto bytes = medium.FreeBytes();
    if (!bytes.ok()) return OutcomeOf(bytes.status, false);
    free = DiskFreeFromBytes(bytes.value);
    return {};
  });
  return free;
}

// Collects all matches in one pass, returns the first and leaves the others in the data block.
// FindNext then needs neither the disk nor the handler, and changes to the directory do not
// disturb a running search.
std::uint16_t HostDos::FindFirst(const std::string& pattern, std::uint8_t attributes, FindData& data) {
  // Also empties the pending hits, so a FindNext after a failed search does not continue an older
  // one.
  data = FindData{};
  const auto parsed = dos::ParseDosPattern(pattern, current_,
                                           [this](std::uint8_t d) { return config_.currentDirectories[d]; });
  if (!parsed || drives_[*parsed->directory.drive].empty() ||
      AnyDeviceName(parsed->directory.components.begin(), parsed->directory.components.end()))
    return kPathNotFound;
  const auto drive = *parsed->directory.drive;
  const auto& directory = parsed->directory.components;
  std::vector<FindData> hits;
  const auto error = RunOnDisk(drive, [&](Medium& medium) -> Outcome {
    // After a retry another disk may be in the drive, and its hits must not mix with those of the
    // first.
    hits.clear();
    auto listed = medium.List(directory);
    if (!listed.ok()) return OutcomeOf(listed.status, false);
    // Read-only and archive files are always found; hidden, system and
    // directory entries only when the mask asks for them.
    const std::uint8_t exclusive = kAttrHidden | kAttrSystem | kAttrDirectory;
    auto add = [&](const MediumEntry& entry) {
      // An entry under a device's name (a disk image may hold one) is
      // nothing DOS could open: the name reaches the device.
      if ((entry.attribute & exclusive & ~attributes) != 0 || dos::IsDeviceName(entry.name) ||
          !dos::MatchesFindPattern(parsed->pattern, entry.name))
        return;
      FindData hit;
      hit.name = entry.name;
      hit.attribute = entry.attribute;
      hit.size = entry.size;
      hit.date = entry.date;
      hit.time = entry.time;
      hits.push_back(std::move(hit));
    };
    // Below the root a DOS directory begins with its "." and ".." entries.
    if (!directory.empty()) {
      const auto self = medium.Stat(directory);
      if (self.ok()) {
        // Both entries carry the size, date and attribute of the directory itself and go through
        // the same mask and pattern as the others. If the lookup fails they are left out and the
        // search goes on.
        for (const char* dot : {".", ".."}) {
          MediumEntry entry = self.value;
          entry.name = dot;
          add(entry);
        }
      }
    }
    for (const auto& entry : listed.value) add(entry);
    return {hits.empty() ? std::uint16_t{kNoMoreFiles} : std::uint16_t{kOk}, {}};
  });
  // Only these three results say whether the name is on the disk. A drive that failed says nothing
  // about it and must not replace the remembered search.
  if (error == kNoMoreFiles || error == kPathNotFound || error == kOk)
    Looked(drive, directory, parsed->pattern, error == kOk);
  if (error != kOk) return error;
  // The rest is kept last hit first, so each find-next takes from the back.
  std::reverse(hits.begin(), hits.end());
  // There is at least one hit here, as an empty result has already returned kNoMoreFiles.
  data = std::move(hits.back());
  hits.pop_back();
  data.pending = std::move(hits);
  return kOk;
}

// Takes the next hit from the back. After hits A, B and C the first call of the search returned A
// and kept C, B, so this gives B and then C.
std::uint16_t HostDos::FindNext(FindData& data) {
  if (data.pending.empty()) return kNoMoreFiles;
  auto next = std::move(data.pending.back());
  data.pending.pop_back();
  // Moved aside first, because assigning the next hit to the data block overwrites its pending
  // list as well.
  auto rest = std::move(data.pending);
  data = std::move(next);
  data.pending = std::move(rest);
  return kOk;
}

// Null for a number below the first file handle, beyond the table or not in use. The pointer leads
// into the table and must not be used after Close has emptied the slot.
HostDos::OpenFile* HostDos::HandleFile(std::uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= files_.size() || !files_[handle]) return nullptr;
  return &*files_[handle];
}

// Gives out the lowest free number. With a full table the file passed in is dropped, which ends
// its life along with the argument.
DosResult<std::uint16_t> HostDos::NewHandle(OpenFile file) {
  for (std::size_t h = kFirstFileHandle; h < files_.size(); ++h) {
    if (!files_[h]) {
      files_[h] = std::move(file);
      return {static_cast<std::uint16_t>(h), kOk};
    }
  }
  return {0, kTooManyOpenFiles};
}

DosResult<std::uint16_t> HostDos::Open(const std::string& path, OpenMode mode) {
  const auto at = Resolve(path);
  if (!at) return {0, kPathNotFound};
  if (at->components.empty() || at->trailingSeparator) return {0, kFileNotFound};
  if (at->device) return {0, kAccessDenied};
  const auto dosName = dos::UpperDos(at->components.back());
  const bool writing = mode != OpenMode::kRead;
  std::unique_ptr<MediumFile> file;
  const auto error = RunOnDisk(at->drive, [&](Medium& medium) -> Outcome {
    // The injected fault is asked for on each attempt, so it can strike again after a retry. The
    // kOk beside it has no meaning while a critical error is set.
    if (auto e = faults_.Take(dosName, FaultOperation::kOpen)) return {kOk, e};
    auto opened = medium.Open(at->components, mode);
    if (!opened.ok()) return OutcomeOf(opened.status, writing);
    file = std::move(opened.value);
    return {};
  });
  // As in FindFirst, only a plain answer about the name is remembered; a sharing or drive error is
  // not a failed search.
  if (error == kFileNotFound || error == kPathNotFound || error == kOk) {
    Looked(at->drive, MediumPath(at->components.begin(), at->components.end() - 1), dosName, error == kOk);
  }
  if (error != kOk) return {0, error};
  OpenFile open;
  open.file = std::move(file);
  open.drive = at->drive;
  open.dosName = dosName;
  // The mode is kept as two flags, which Read and Write test before they touch the medium.
  open.readable = mode != OpenMode::kWrite;
  open.writable = writing;
  return NewHandle(std::move(open));
}

// Makes or empties a file and opens it for reading and writing. The open handles are compared
// before the medium is asked to create, because afterwards the old contents would be gone.
DosResult<std::uint16_t> HostDos::Create(const std::string& path, std::uint8_t attributes) {
  const auto at = Resolve(path);
  if (!at) return {0, kPathNotFound};
  if (at->components.empty() || at->trailingSeparator) return {0, kPathNotFound};
  if (at->device) return {0, kAccessDenied};
  const auto dosName = dos::UpperDos(at->components.back());
  std::unique_ptr<MediumFile> file;
  bool replaced = false;
  const auto error = RunOnDisk(at->drive, [&](Medium& medium) -> Outcome {
    if (auto e = faults_.Take(dosName, FaultOperation::kCreate)) return {kOk, e};
    // Creating a file that is open already would empty it under the handle
    // that reads it: the copy of a file onto itself, an archive unpacked
    // over itself. DOS with SHARE refused that, and so does this.
    const auto there = medium.Stat(at->components);
    // Compares identities and not names, so the same file reached through another drive is found
    // too. Where no identity is known the check is skipped.
    if (there.ok() && there.value.id.known()) {
      for (const auto& f : files_) {
        if (f && f->file->Id() == there.value.id) return {kSharingViolation, {}};
      }
    }
    // Set in each attempt, so after a change of disks it describes the disk the file was finally
    // made on.
    replaced = there.ok();
    auto created = medium.Create(at->components, attributes);
    if (!created.ok()) return OutcomeOf(created.status, true);
    file = std::move(created.value);
    return {};
  });
  if (error != kOk) return {0, error};
  OpenFile open;
  open.file = std::move(file);
  open.drive = at->drive;
  open.dosName = dosName;
  open.readable = true;
  open.writable = true;
  // Marks the handle as one that made its file; Close reports the finished file only for these.
  open.created = at->components;
  auto handle = NewHandle(std::move(open));
  if (handle.ok() && events_ != nullptr) events_->FileCreated(PlaceOf(at->drive, at->components), replaced);
  return handle;
}

DosResult<std::uint32_t> HostDos::Read(std::uint16_t handle, void* buffer, std::uint32_t count) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return {0, kInvalidHandle};
  if (!file->readable) return {0, kAccessDenied};
  std::uint32_t done = 0;
  // Uses Run and not RunOnDisk: the handle holds its own file, so neither the presence nor the
  // identity of the disk in the drive is checked first.
  const auto error = Run(file->drive, [&]() -> Outcome {
    if (auto e = faults_.Take(file->dosName, FaultOperation::kRead)) return {kOk, e};
    const auto got = file->file->ReadAt(file->position, std::span(static_cast<std::uint8_t*>(buffer), count));
    done = got.value;
    file->position += got.value;
    return OutcomeOf(got.status, false);
  });
  return {done, error};
}

DosResult<std::uint32_t> HostDos::Write(std::uint16_t handle, const void* buffer, std::uint32_t count) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return {0, kInvalidHandle};
  if (!file->writable) return {0, kAccessDenied};
  // A full disk takes part of a write and reports no error; the caller sees
  // the short count.
  const std::uint32_t wanted = faults_.ShortWrites(file->dosName) ? count / 2 : count;
  std::uint32_t done = 0;
  const auto error = Run(file->drive, [&]() -> Outcome {
    if (auto e = faults_.Take(file->dosName, FaultOperation::kWrite)) return {kOk, e};
    // Writing nothing cuts the file off at the file pointer.
    if (count == 0) return OutcomeOf(file->file->Truncate(file->position), true);
    const auto put =
        file->file->WriteAt(file->position, std::span(static_cast<const std::uint8_t*>(buffer), wanted));
    done = put.value;
    file->position += put.value;
    return OutcomeOf(put.status, true);
  });
  return {done, error};
}

// Moves the pointer without touching the disk, and a position past the end is accepted. From
// position 100 an offset of -30 gives 70, while -130 is refused and leaves the pointer where it
// was.
DosResult<std::uint32_t> HostDos::Seek(std::uint16_t handle, std::int32_t offset, SeekOrigin origin) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return {0, kInvalidHandle};
  // DOS takes the offset of 42h from AL = 0 as unsigned (CX:DX).
  std::int64_t at = 0;
  switch (origin) {
    case SeekOrigin::kStart:
      // Here -1 stands for 4294967295, not for a position before the start.
      at = static_cast<std::uint32_t>(offset);
      break;
    case SeekOrigin::kCurrent:
      at = static_cast<std::int64_t>(file->position) + offset;
      break;
    case SeekOrigin::kEnd:
      at = static_cast<std::int64_t>(file->file->Size()) + offset;
      break;
  }
  if (at < 0) return {0, kInvalidFunction};
  file->position = static_cast<std::uint64_t>(at);
  // The handle keeps the full 64-bit position; only the number returned is limited to 32 bits.
  return {static_cast<std::uint32_t>(std::min<std::uint64_t>(file->position, UINT32_MAX)), kOk};
}

std::uint16_t HostDos::Close(std::uint16_t handle) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return kInvalidHandle;
  // The listener receives the file while it is still open, so this has to come before the slot is
  // emptied. Files that were merely opened are not reported, even if they were written to.
  if (file->created && events_ != nullptr)
    events_->FileWritten(PlaceOf(file->drive, *file->created), *file->file);
  files_[handle].reset();
  return kOk;
}

std::uint16_t HostDos::SetFileDateTime(std::uint16_t handle, std::uint16_t time, std::uint16_t date) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return kInvalidHandle;
  const auto status = file->file->SetDateTime(time, date);
  // All failures become "access denied", and the critical error handler is not asked.
  return status.ok() ? std::uint16_t{kOk} : std::uint16_t{kAccessDenied};
}

DosResult<std::uint32_t> HostDos::GetFileDateTime(std::uint16_t handle) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return {0, kInvalidHandle};
  return {file->file->DateTime(), kOk};
}

std::string HostDos::Environment(const std::string& name) const {
  return VariableOf(config_.environment, name);
}

// Lends the program runner the drives, current directories and environment, together with a
// function that resolves DOS paths as this object does. config_.programs must be set, as it is
// used without a check.
std::uint16_t HostDos::RunProgram(const std::string& program, const std::string& tail) {
  const ProgramMachine machine{drives_, current_, config_.currentDirectories, config_.environment,
                               [this](const std::string& path) -> std::optional<DiskPath> {
                                 const auto at = Resolve(path);
                                 if (!at) return std::nullopt;
                                 return DiskPath{at->drive, at->components};
                               }};
  const ProgramEnded ended = config_.programs->Run({program, tail}, machine, terminal_);
  // A program that could not be started leaves the exit word of the previous one in place.
  if (ended.error == kOk) exitWord_ = ended.exitWord;
  if (!ended.why.empty() && notes_) {
    // An "@" line is named by its command line, as its "Aufruf von" line
    // shows it.
    const std::string comspec = Environment("COMSPEC");
    std::string named = program;
    // With COMSPEC as the program, the tail "/C DIR" is named "DIR". The length test keeps
    // substr(3) within the string.
    if (program == comspec && tail.size() >= 3 && tail[0] == '/' && (tail[1] == 'C' || tail[1] == 'c'))
      named = tail.substr(3);
    notes_({named, ended.why});
  }
  return ended.error;
}

// Compares the tree below the current directory before and after the run and reports the
// differences. Without a listener both listings are saved.
std::uint16_t HostDos::Execute(const std::string& program, const std::string& tail) {
  if (events_ == nullptr) return RunProgram(program, tail);
  // What the program makes where it runs is the installation's too.
  const std::uint8_t drive = current_;
  const MediumPath here = config_.currentDirectories[drive];
  const TreeListing before = ListTree(InDrive(drive), here);
  const auto error = RunProgram(program, tail);
  // The program may have changed the folder behind the medium's kept listings; without this the
  // second listing could repeat the first.
  InDrive(drive).DiskChanged();
  TellChanges(before, ListTree(InDrive(drive), here), drive, InDrive(drive), *events_,
              [&](const MediumPath& path) { return PlaceOf(drive, path).hostPath; });
  return error;
}

// Adds the host path when the medium is a folder and leaves it empty otherwise. The drive must
// hold a disk.
DosPlace HostDos::PlaceOf(std::uint8_t drive, const MediumPath& components) {
  DosPlace place{drive, components, {}};
  if (auto* folder = InDrive(drive).AsFolder()) place.hostPath = folder->HostPath(components);
  return place;
}

// Null for a missing drive, an empty one, or a medium that is not a folder. The pointer means the
// disk in the drive now, so ask again after a change of disks.
FolderMedium* HostDos::FolderInDrive(std::uint8_t drive) {
  if (drive >= drives_.size() || drives_[drive].empty()) return nullptr;
  return InDrive(drive).AsFolder();
}

// Returns the previous handler so that the caller can put it back. An empty one makes Run fail at
// the first critical condition.
CriticalErrorHandler HostDos::SetCriticalErrorHandler(CriticalErrorHandler handler) {
  auto old = std::move(handler_);
  handler_ = std::move(handler);
  return old;
}

}  // namespace fi::host
