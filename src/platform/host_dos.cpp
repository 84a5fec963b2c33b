/*
 * Carries out DOS file, directory, drive and program calls on a POSIX host. A DOS path is parsed
 * against the current drive and directories, then its components are matched to host names in the
 * folders that together form the drive. Most disk work is a closure given to Run, which consults
 * the critical error handler and repeats the closure on a retry. Open files sit in files_ under
 * their DOS handle, and a search keeps its remaining hits in the caller's FindData. Execute starts
 * a host program and leaves its result in exitWord_.
 */
#include "platform/host_dos.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>

#include "platform/dos_names.hpp"
#include "platform/program_end.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace fi::platform {
namespace fs = std::filesystem;

namespace {

// The largest signed 32-bit value; free space above it is reported as this.
constexpr std::uint32_t kMaxDosFreeBytes = 2'147'483'647;

// Builds the registers a critical error handler expects: AH carries the flags, with its lowest bit
// set for a write, and AL the drive. For drive 2 a write gives AX = 3F02h and a read 3E02h.
std::optional<CriticalError> Critical(std::uint8_t code, std::uint8_t drive, bool writing) {
  CriticalError e;
  e.code = code;
  e.drive = drive;
  e.di = code;
  e.ax = static_cast<std::uint16_t>(((0x38 | 0x06 | (writing ? 1 : 0)) << 8) | drive);
  return e;
}

// The host's answer in DOS terms. Only a read-only file system and an I/O
// error are disk errors; the rest are the ordinary codes DOS gives for the
// same refusal. notFound is 2 or 3, depending on what was looked for.
struct HostError {
  // Counts only while critical is empty; otherwise it is kOk and Run ignores it.
  std::uint16_t error;
  // Zero is a real code here (EROFS gives it), so test for presence, not for a nonzero value.
  std::optional<std::uint8_t> critical;
};
HostError MapErrno(int err, bool writing, std::uint16_t notFound) {
  switch (err) {
    case EROFS:
      return {kOk, 0};
    case EIO:
      return {kOk, static_cast<std::uint8_t>(writing ? 10 : 11)};
    case ENOENT:
      return {notFound, std::nullopt};
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return {kPathNotFound, std::nullopt};
    case EMFILE:
    case ENFILE:
      return {kTooManyOpenFiles, std::nullopt};
    case ENOMEM:
      return {kInsufficientMemory, std::nullopt};
    default:
      return {kAccessDenied, std::nullopt};  // EACCES, EPERM, EEXIST, EISDIR, ENOSPC, ...
  }
}

// Looks at the owner's write bit alone, not at what this process may do. A file can pass here and
// still be refused by the later host call with EACCES.
bool HostReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Finds the host entry whose DOS form equals dosName, whatever its case on the host. Host names
// without a DOS form are passed over. The whole directory is scanned because the iteration order
// is unspecified: of "Readme.txt" and "README.TXT" the second is chosen, as capitals sort first. A
// directory that cannot be opened looks like one without the entry.
std::optional<fs::path> FindHostEntry(const fs::path& directory, const std::string& dosName) {
  const auto wanted = UpperDos(dosName);
  std::error_code ec;
  std::optional<std::string> best;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    auto host = it->path().filename().string();
    const auto name = DosNameOfHostName(host);
    // Two host names that differ only in case look the same to DOS; the
    // first in name order is the one it sees.
    if (name && *name == wanted && (!best || host < *best)) best = std::move(host);
  }
  if (!best) return std::nullopt;
  return directory / *best;
}

// Splits at blanks and tabs, and a run of them makes no empty word. There is no quoting. Each word
// is turned into its host spelling on its own.
std::vector<std::string> SplitTail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(HostNameOfDosName(word));
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no separator after it to trigger the push in the loop.
  if (!word.empty()) words.push_back(HostNameOfDosName(word));
  return words;
}

bool IsPosixShell(const fs::path& program) {
  const auto base = program.filename().string();
  if (base == "sh" || base == "bash" || base == "dash" || base == "zsh") return true;
  // Accepts further shells by their ending, such as "ksh".
  return base.size() >= 2 && base.compare(base.size() - 2, 2, "sh") == 0;
}

// Translates the errno sent back by the child process, which may come from its chdir as well as
// from execve.
std::uint16_t ExecErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case ENOEXEC:
      return kInvalidFormat;
    case ENOMEM:
      return kInsufficientMemory;
    case E2BIG:
      return kInvalidEnvironment;
    default:
      return kAccessDenied;
  }
}

// A directory carries just the directory bit. A file has the archive bit, and the read-only bit
// when the owner may not write.
std::uint16_t FindAttributeOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kAttrDirectory;
  return static_cast<std::uint16_t>(kAttrArchive | (HostReadOnly(st) ? kAttrReadOnly : 0));
}

}  // namespace

// Copies the strings, so later changes to the process environment do not reach the configuration.
std::vector<std::string> HostDosConfig::HostEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

HostDosConfig MakeHostDosConfig(DriveSetup setup) {
  HostDosConfig config;
  config.drives = std::move(setup.map);
  config.currentDrive = setup.currentDrive;
  config.currentDirectories = std::move(setup.currentDirectories);
  return config;
}

// Expresses a byte count as 512-byte sectors, clusters and a cluster count that fits 16 bits,
// doubling the cluster until it does. 100,000,000 bytes give 195312, then 97656, then 48828
// clusters, so four sectors per cluster. The capped maximum stops at 64 sectors and 65535
// clusters. A remainder below one cluster is lost.
DiskFree DiskFreeFromBytes(std::uint64_t freeBytes) {
  // The cap must come before the cast; a larger 64-bit count would otherwise lose its upper bits.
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

// Packs local time: year since 1980, month and day in the upper word, hour, minute and half
// seconds in the lower. 1993-11-02 09:30:10 gives the date 1B62h and the time 4BC5h. Years outside
// 1980 to 2107 do not fit the seven year bits and are clamped to the first or last stamp.
std::uint32_t PackDosDateTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900, so 80 is 1980 and 207 is 2107.
  if (tm.tm_year < 80) return (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
  if (tm.tm_year > 207) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  const auto date =
      static_cast<std::uint32_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  // Halving the seconds drops an odd one: 11 seconds come back as 10.
  const auto time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return date << 16 | time;
}

// The reverse of PackDosDateTime. Fields out of range are not refused, as mktime carries them
// over: a date word of 0 means month 0, day 0 of 1980 and becomes 1979-11-30.
std::time_t UnpackDosDateTime(std::uint16_t time, std::uint16_t date) {
  std::tm tm{};
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  // Lets mktime work out whether summer time applied on that date.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Where a DOS name was found: the host path and what it is.
struct HostDos::Located {
  fs::path path;
  struct stat st {};
};

// The initialisers read config_, since config has been moved from, so config_ must be declared
// before the members that use it. The top of memory is summed in 32 bits, because 1000h + F800h
// would wrap to 0800h in 16. It is capped at the end of conventional memory but does not fall
// below the PSP segment.
HostDos::HostDos(HostDosConfig config)
    : config_(std::move(config)),
      current_(config_.currentDrive),
      memoryTop_(static_cast<std::uint16_t>(
          std::min<std::uint32_t>(std::uint32_t{config_.pspSegment} + config_.programParagraphs,
                                  std::max<std::uint32_t>(config_.pspSegment, kConventionalMemoryEnd)))),
      arena_(memoryTop_),
      faults_(config_.faults) {}

// Releases the descriptors of files the program left open.
HostDos::~HostDos() {
  for (auto& f : files_) {
    if (f) ::close(f->fd);
  }
}

// Runs one disk operation until it ends without a critical error or the handler gives up. The
// attempt may run several times, so it must either start afresh or carry on from state kept
// outside the closure. An ordinary DOS error returns at once without asking the handler.
std::uint16_t HostDos::Run(std::uint8_t drive, const std::function<Attempt()>& attempt) {
  while (true) {
    auto outcome = attempt();
    if (!outcome.critical) return outcome.error;
    auto error = *outcome.critical;
    error.drive = drive;
    // AL holds the drive for disk errors only; for the other kind AX is passed on as it came.
    if (!error.notDiskError) error.ax = static_cast<std::uint16_t>((error.ax & 0xFF00) | drive);
    // Without a handler, and when it lets the operation fail (or ignore the
    // error, which a file operation cannot honestly do), the caller gets the
    // extended error code of the condition; the second kind counts as a
    // general failure.
    const std::uint16_t failed =
        error.notDiskError ? std::uint16_t{kGeneralFailure} : DosErrorOfCriticalCode(error.code);
    // With no handler set the operation fails at the first critical error, without a retry.
    if (!handler_) return failed;
    switch (handler_(error)) {
      case CriticalAnswer::kRetry:
        continue;
      // DOS would end the program with its own exit; here every end goes
      // through EndProgram.
      case CriticalAnswer::kTerminate:
        EndProgram(kExitError);
      case CriticalAnswer::kIgnore:
      case CriticalAnswer::kFail:
        return failed;
    }
    return failed;
  }
}

// Returns critical error 2 when a folder of the drive is missing, and nothing when it is ready.
// The operations call it inside the attempt, so a retry looks at the disk again. The caller must
// have checked that the drive exists.
std::optional<CriticalError> HostDos::DriveNotReady(std::uint8_t drive) {
  auto& d = config_.drives.drives[drive];
  std::error_code ec;
  if (d.createOnUse && !d.folders.empty()) {
    fs::create_directories(d.folders.front(), ec);
    // The flag is cleared only after success, so a failed creation is tried again on the next use.
    // The failure itself shows up in the check below.
    if (!ec) d.createOnUse = false;
  }
  for (const auto& folder : d.folders) {
    // One missing folder makes the whole drive unready, even if the others are there.
    if (!fs::is_directory(folder, ec)) return Critical(2, drive, false);
  }
  return std::nullopt;
}

// Returns the host directory for this path in each folder of the drive that has it, in folder
// order. If only the second folder holds GAME\SAVE, the result is that one directory. No
// components means the root and yields the folders themselves, unchecked; an empty result means
// the path does not exist.
std::vector<fs::path> HostDos::HostDirectories(std::uint8_t drive,
                                               const std::vector<std::string>& components) {
  std::vector<fs::path> out;
  for (const auto& folder : config_.drives.drives[drive].folders) {
    fs::path here = folder;
    bool found = true;
    for (const auto& c : components) {
      auto next = FindHostEntry(here, c);
      std::error_code ec;
      if (!next || !fs::is_directory(*next, ec)) {
        found = false;
        break;
      }
      here = *next;
    }
    if (found) out.push_back(here);
  }
  return out;
}

// Finds a file or directory by looking through the folders in order, so an earlier folder hides
// the same name in a later one. The root has no last component to look up and is not found here;
// callers treat it separately.
std::optional<HostDos::Located> HostDos::Locate(std::uint8_t drive,
                                                const std::vector<std::string>& components) {
  if (components.empty()) return std::nullopt;
  const std::vector<std::string> parent(components.begin(), components.end() - 1);
  for (const auto& dir : HostDirectories(drive, parent)) {
    if (auto entry = FindHostEntry(dir, components.back())) {
      Located found;
      found.path = *entry;
      // stat follows links, so a dangling link fails here and the search goes on to the next
      // folder.
      if (::stat(entry->c_str(), &found.st) == 0) return found;
    }
  }
  return std::nullopt;
}

// The directory in the first folder, made there (with the spelling the
// other disks of the set give it) when only a later folder has it: new
// files and directories always go into the first folder.
std::optional<fs::path> HostDos::FirstFolderDirectory(std::uint8_t drive,
                                                      const std::vector<std::string>& components) {
  const auto& folders = config_.drives.drives[drive].folders;
  // A directory that no folder has is not created here; the path must already exist somewhere in
  // the set.
  if (folders.empty() || HostDirectories(drive, components).empty()) return std::nullopt;
  fs::path here = folders.front();
  std::vector<std::string> prefix;
  for (const auto& c : components) {
    auto next = FindHostEntry(here, c);
    if (!next) {
      std::string spelling = HostNameOfDosName(c);
      // prefix holds the components walked so far, so these are the parents of c in the other
      // folders too. The first that contains c lends its spelling.
      for (const auto& other : HostDirectories(drive, prefix)) {
        if (const auto there = FindHostEntry(other, c)) {
          spelling = there->filename().string();
          break;
        }
      }
      next = here / spelling;
      // EEXIST is accepted, as the directory may have appeared since the search. After another
      // failure the callers translate errno, so it must still be intact on return.
      if (::mkdir(next->c_str(), 0777) != 0 && errno != EEXIST) return std::nullopt;
    }
    here = *next;
    prefix.push_back(c);
  }
  return here;
}

// An unknown drive is ignored and the current one stays selected.
void HostDos::SelectDrive(std::uint8_t drive) {
  if (config_.drives.Exists(drive)) current_ = drive;
}

// Drive 0 means the current drive and 1 the first. The result has neither a drive letter nor a
// leading backslash: GAME and SAVE give "GAME\SAVE", and the root gives an empty string.
DosResult<std::string> HostDos::CurrentDirectory(std::uint8_t drive) {
  const std::uint8_t d = drive == 0 ? current_ : static_cast<std::uint8_t>(drive - 1);
  if (!config_.drives.Exists(d)) return {"", kInvalidDrive};
  std::string path;
  for (const auto& c : config_.currentDirectories[d]) {
    if (!path.empty()) path += '\\';
    path += c;
  }
  return {path, kOk};
}

// Changes the directory remembered for the drive named in the path; it does not select that drive.
// Relative paths start from that drive's own directory.
std::uint16_t HostDos::ChangeDirectory(const std::string& path) {
  const auto parsed =
      ParseDosPath(path, current_, [this](std::uint8_t d) { return config_.currentDirectories[d]; });
  if (!parsed || !config_.drives.Exists(parsed->drive)) return kPathNotFound;
  return Run(parsed->drive, [&]() -> Attempt {
    if (auto e = DriveNotReady(parsed->drive)) return {kOk, e};
    if (HostDirectories(parsed->drive, parsed->components).empty()) return {kPathNotFound, {}};
    // Stored only after the directory was found, so a refused change keeps the old one. Upper case
    // makes CurrentDirectory report it as DOS would.
    config_.currentDirectories[parsed->drive] = parsed->components;
    for (auto& c : config_.currentDirectories[parsed->drive]) c = UpperDos(c);
    return {};
  });
}

std::uint16_t HostDos::MakeDirectory(const std::string& path) {
  const auto parsed =
      ParseDosPath(path, current_, [this](std::uint8_t d) { return config_.currentDirectories[d]; });
  if (!parsed || !config_.drives.Exists(parsed->drive)) return kPathNotFound;
  if (parsed->components.empty()) return kAccessDenied;  // the root is there already
  return Run(parsed->drive, [&]() -> Attempt {
    if (auto e = DriveNotReady(parsed->drive)) return {kOk, e};
    const std::vector<std::string> parentComponents(parsed->components.begin(), parsed->components.end() - 1);
    if (HostDirectories(parsed->drive, parentComponents).empty()) return {kPathNotFound, {}};
    // The name may be taken in a later folder of the set, although the new directory would go into
    // the first.
    if (Locate(parsed->drive, parsed->components)) return {kAccessDenied, {}};
    const auto parent = FirstFolderDirectory(parsed->drive, parentComponents);
    if (!parent) {
      const auto e = MapErrno(errno, true, kPathNotFound);
      return {e.error, e.critical ? Critical(*e.critical, parsed->drive, true) : std::nullopt};
    }
    const auto target = *parent / HostNameOfDosName(parsed->components.back());
    if (::mkdir(target.c_str(), 0777) != 0) {
      // Read errno before another call can overwrite it. A disk error travels back in the critical
      // part, with kOk as the plain code.
      const auto e = MapErrno(errno, true, kPathNotFound);
      return {e.error, e.critical ? Critical(*e.critical, parsed->drive, true) : std::nullopt};
    }
    return {};
  });
}

std::uint16_t HostDos::DeleteFile(const std::string& path) {
  const auto parsed =
      ParseDosPath(path, current_, [this](std::uint8_t d) { return config_.currentDirectories[d]; });
  if (!parsed || !config_.drives.Exists(parsed->drive)) return kPathNotFound;
  // A path ending in a separator names a directory, so there is no file to delete.
  if (parsed->components.empty() || parsed->trailingSeparator) return kFileNotFound;
  return Run(parsed->drive, [&]() -> Attempt {
    if (auto e = DriveNotReady(parsed->drive)) return {kOk, e};
    const std::vector<std::string> parentComponents(parsed->components.begin(), parsed->components.end() - 1);
    // Checking the parent separately tells "path not found" from "file not found".
    if (HostDirectories(parsed->drive, parentComponents).empty()) return {kPathNotFound, {}};
    const auto found = Locate(parsed->drive, parsed->components);
    if (!found) return {kFileNotFound, {}};
    // DOS refuses to delete a directory or a read-only file, whoever asks.
    if (S_ISDIR(found->st.st_mode) || HostReadOnly(found->st)) return {kAccessDenied, {}};
    if (::unlink(found->path.c_str()) != 0) {
      const auto e = MapErrno(errno, true, kFileNotFound);
      return {e.error, e.critical ? Critical(*e.critical, parsed->drive, true) : std::nullopt};
    }
    return {};
  });
}

// Reports the room in the first folder, since new files are created there. On failure the caller
// gets the default DiskFree, because only DiskFreeFromBytes sets valid.
DiskFree HostDos::FreeSpace(std::uint8_t drive) {
  const std::uint8_t d = drive == 0 ? current_ : static_cast<std::uint8_t>(drive - 1);
  if (!config_.drives.Exists(d)) return {};
  DiskFree free;
  Run(d, [&]() -> Attempt {
    if (auto e = DriveNotReady(d)) return {kOk, e};
    struct statvfs vfs {};
    if (::statvfs(config_.drives.drives[d].folders.front().c_str(), &vfs) != 0) return {kAccessDenied, {}};
    // f_bavail leaves out blocks reserved for privileged users and is counted in units of
    // f_frsize. The product is formed in 64 bits.
    free = DiskFreeFromBytes(std::uint64_t{vfs.f_bavail} * vfs.f_frsize);
    return {};
  });
  return free;
}

// Reads the complete directory at once, returns the first hit and stores the others in
// data.pending for FindNext. Files created or deleted later therefore do not change a search under
// way. Entries from all folders of the drive are merged and come out sorted by DOS name, after the
// dot entries.
std::uint16_t HostDos::FindFirst(const std::string& pattern, std::uint8_t attributes, FindData& data) {
  data = FindData{};
  const auto parsed =
      ParseDosPattern(pattern, current_, [this](std::uint8_t d) { return config_.currentDirectories[d]; });
  if (!parsed || !config_.drives.Exists(parsed->directory.drive)) return kPathNotFound;
  const auto drive = parsed->directory.drive;
  std::vector<FindData> hits;
  const auto error = Run(drive, [&]() -> Attempt {
    // Run may repeat the attempt, and hits lives outside it.
    hits.clear();
    if (auto e = DriveNotReady(drive)) return {kOk, e};
    const auto dirs = HostDirectories(drive, parsed->directory.components);
    if (dirs.empty()) return {kPathNotFound, {}};
    std::map<std::string, FindData> entries;
    auto add = [&](const std::string& name, const fs::path& host) {
      struct stat st {};
      // An entry that vanished or a dangling link is left out without an error.
      if (::stat(host.c_str(), &st) != 0) return;
      FindData hit;
      hit.name = name;
      hit.attribute = static_cast<std::uint8_t>(FindAttributeOf(st));
      // DOS sizes have 32 bits, so a larger file is reported as UINT32_MAX; directories report 0.
      hit.size = S_ISDIR(st.st_mode) ? 0
                                     : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                           static_cast<std::uint64_t>(st.st_size), UINT32_MAX));
      const auto stamp = PackDosDateTime(st.st_mtime);
      hit.date = static_cast<std::uint16_t>(stamp >> 16);
      hit.time = static_cast<std::uint16_t>(stamp & 0xFFFF);
      entries.emplace(name, std::move(hit));  // the first disk of a set wins
    };
    for (const auto& dir : dirs) {
      std::error_code ec;
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto name = DosNameOfHostName(it->path().filename().string())) add(*name, it->path());
      }
      // An I/O error ends the iteration like the normal end does, so it has to be checked
      // afterwards.
      if (ec.value() == EIO) return {kOk, Critical(11, drive, false)};
    }
    // Below the root a DOS directory begins with its "." and ".." entries.
    std::vector<FindData> dots;
    if (!parsed->directory.components.empty()) {
      for (const char* dot : {".", ".."}) {
        struct stat st {};
        // Both dot entries take the stamp of the directory itself, in the first folder that has
        // it.
        if (::stat(dirs.front().c_str(), &st) != 0) continue;
        FindData hit;
        hit.name = dot;
        hit.attribute = kAttrDirectory;
        const auto stamp = PackDosDateTime(st.st_mtime);
        hit.date = static_cast<std::uint16_t>(stamp >> 16);
        hit.time = static_cast<std::uint16_t>(stamp & 0xFFFF);
        dots.push_back(std::move(hit));
      }
    }
    // Read-only and archive files are always found; hidden, system and
    // directory entries only when the mask asks for them.
    const std::uint8_t exclusive = kAttrHidden | kAttrSystem | kAttrDirectory;
    auto wanted = [&](const FindData& hit) {
      // What remains after masking are special attributes the caller did not ask for. A directory
      // found with mask 0 keeps its directory bit and is dropped; with that bit in the mask the
      // result is 0 and it stays.
      return (hit.attribute & exclusive & ~attributes) == 0 && MatchesFindPattern(parsed->pattern, hit.name);
    };
    for (auto& hit : dots) {
      if (wanted(hit)) hits.push_back(std::move(hit));
    }
    for (auto& [name, hit] : entries) {
      if (wanted(hit)) hits.push_back(std::move(hit));
    }
    // An empty result is an error to the caller, which also ensures that hits.back() below has an
    // element.
    return {hits.empty() ? std::uint16_t{kNoMoreFiles} : std::uint16_t{kOk}, {}};
  });
  if (error != kOk) return error;
  // The rest is kept last hit first, so each find-next takes from the back.
  std::reverse(hits.begin(), hits.end());
  data = std::move(hits.back());
  hits.pop_back();
  data.pending = std::move(hits);
  return kOk;
}

// Takes the next hit from the list made by FindFirst, without touching the disk. At the end data
// is left as it was.
std::uint16_t HostDos::FindNext(FindData& data) {
  if (data.pending.empty()) return kNoMoreFiles;
  auto next = std::move(data.pending.back());
  data.pending.pop_back();
  // The rest must be moved out first: assigning next to data replaces data.pending as well.
  auto rest = std::move(data.pending);
  data = std::move(next);
  data.pending = std::move(rest);
  return kOk;
}

// Returns null for a handle below kFirstFileHandle, beyond the table or not open. The pointer
// refers into files_ and is valid until that handle is closed.
HostDos::OpenFile* HostDos::HandleFile(std::uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= files_.size() || !files_[handle]) return nullptr;
  return &*files_[handle];
}

// Takes over the descriptor: it goes into the lowest free slot, or is closed here when the table
// is full, so the caller has nothing to clean up.
DosResult<std::uint16_t> HostDos::NewHandle(OpenFile file) {
  for (std::size_t h = kFirstFileHandle; h < files_.size(); ++h) {
    if (!files_[h]) {
      files_[h] = std::move(file);
      return {static_cast<std::uint16_t>(h), kOk};
    }
  }
  ::close(file.fd);
  return {0, kTooManyOpenFiles};
}

// Opens an existing file. The attempt checks in order for an unready drive, a configured fault, a
// missing directory, a missing file and a refused access. The descriptor reaches the handle table
// only after Run reports success.
DosResult<std::uint16_t> HostDos::Open(const std::string& path, OpenMode mode) {
  const auto parsed =
      ParseDosPath(path, current_, [this](std::uint8_t d) { return config_.currentDirectories[d]; });
  if (!parsed || !config_.drives.Exists(parsed->drive)) return {0, kPathNotFound};
  if (parsed->components.empty() || parsed->trailingSeparator) return {0, kFileNotFound};
  const auto drive = parsed->drive;
  const auto dosName = UpperDos(parsed->components.back());
  const bool writing = mode != OpenMode::kRead;
  int fd = -1;
  const auto error = Run(drive, [&]() -> Attempt {
    if (auto e = DriveNotReady(drive)) return {kOk, e};
    // A configured fault stands in for the disk's answer, before the file is looked up. It goes
    // through Run like a real one, so the handler sees it.
    if (auto e = faults_.Take(dosName, FaultOperation::kOpen)) return {kOk, e};
    const std::vector<std::string> parentComponents(parsed->components.begin(), parsed->components.end() - 1);
    if (HostDirectories(drive, parentComponents).empty()) return {kPathNotFound, {}};
    const auto found = Locate(drive, parsed->components);
    if (!found) return {kFileNotFound, {}};
    if (S_ISDIR(found->st.st_mode) || (writing && HostReadOnly(found->st))) return {kAccessDenied, {}};
    const int flags = mode == OpenMode::kRead ? O_RDONLY : mode == OpenMode::kWrite ? O_WRONLY : O_RDWR;
    // O_CLOEXEC keeps the descriptor out of programs started by Execute.
    fd = ::open(found->path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
      const auto e = MapErrno(errno, writing, kFileNotFound);
      return {e.error, e.critical ? Critical(*e.critical, drive, writing) : std::nullopt};
    }
    return {};
  });
  if (error != kOk) return {0, error};
  OpenFile file;
  file.fd = fd;
  file.drive = drive;
  file.dosName = dosName;
  file.readable = mode != OpenMode::kWrite;
  file.writable = writing;
  return NewHandle(std::move(file));
}

// Creates a file or empties an existing one, and opens it for reading and writing. Of the
// attributes only read-only has an effect.
DosResult<std::uint16_t> HostDos::Create(const std::string& path, std::uint8_t attributes) {
  const auto parsed =
      ParseDosPath(path, current_, [this](std::uint8_t d) { return config_.currentDirectories[d]; });
  if (!parsed || !config_.drives.Exists(parsed->drive)) return {0, kPathNotFound};
  if (parsed->components.empty() || parsed->trailingSeparator) return {0, kPathNotFound};
  const auto drive = parsed->drive;
  const auto dosName = UpperDos(parsed->components.back());
  int fd = -1;
  const auto error = Run(drive, [&]() -> Attempt {
    if (auto e = DriveNotReady(drive)) return {kOk, e};
    if (auto e = faults_.Take(dosName, FaultOperation::kCreate)) return {kOk, e};
    const std::vector<std::string> parentComponents(parsed->components.begin(), parsed->components.end() - 1);
    if (HostDirectories(drive, parentComponents).empty()) return {kPathNotFound, {}};
    fs::path target;
    // An existing file is replaced where it is; a new one goes into the
    // first disk of the set.
    if (const auto found = Locate(drive, parsed->components)) {
      // Has to be checked before the open below, whose O_TRUNC would already empty the file.
      if (S_ISDIR(found->st.st_mode) || HostReadOnly(found->st)) return {kAccessDenied, {}};
      target = found->path;
    } else {
      const auto parent = FirstFolderDirectory(drive, parentComponents);
      if (!parent) {
        const auto e = MapErrno(errno, true, kPathNotFound);
        return {e.error, e.critical ? Critical(*e.critical, drive, true) : std::nullopt};
      }
      target = *parent / HostNameOfDosName(parsed->components.back());
    }
    fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      const auto e = MapErrno(errno, true, kPathNotFound);
      return {e.error, e.critical ? Critical(*e.critical, drive, true) : std::nullopt};
    }
    // The handle stays writable, as under DOS; only later opens are refused.
    if ((attributes & kAttrReadOnly) != 0) ::fchmod(fd, 0444);
    return {};
  });
  if (error != kOk) return {0, error};
  OpenFile file;
  file.fd = fd;
  file.drive = drive;
  file.dosName = dosName;
  file.readable = true;
  file.writable = true;
  return NewHandle(std::move(file));
}

// Reads up to count bytes; fewer mean the end of the file was reached, or an error if one is
// returned with them.
DosResult<std::uint32_t> HostDos::Read(std::uint16_t handle, void* buffer, std::uint32_t count) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return {0, kInvalidHandle};
  if (!file->readable) return {0, kAccessDenied};
  // Kept outside the attempt, so a retry continues after the bytes already read instead of
  // starting over. The host file position has moved on by the same amount.
  std::uint32_t done = 0;
  const auto error = Run(file->drive, [&]() -> Attempt {
    if (auto e = faults_.Take(file->dosName, FaultOperation::kRead)) return {kOk, e};
    while (done < count) {
      const auto n = ::read(file->fd, static_cast<char*>(buffer) + done, count - done);
      if (n == 0) break;
      if (n < 0) {
        // A signal interrupted the call before it delivered data; this is not an error.
        if (errno == EINTR) continue;
        const auto e = MapErrno(errno, false, kAccessDenied);
        return {e.error, e.critical ? Critical(*e.critical, file->drive, false) : std::nullopt};
      }
      done += static_cast<std::uint32_t>(n);
    }
    return {};
  });
  return {done, error};
}

// Writes at the file pointer and returns the number of bytes taken. As in Read, the count survives
// a retry.
DosResult<std::uint32_t> HostDos::Write(std::uint16_t handle, const void* buffer, std::uint32_t count) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return {0, kInvalidHandle};
  if (!file->writable) return {0, kAccessDenied};
  // A full disk takes part of a write and reports no error; the caller sees
  // the short count.
  const std::uint32_t wanted = faults_.ShortWrites(file->dosName) ? count / 2 : count;
  std::uint32_t done = 0;
  const auto error = Run(file->drive, [&]() -> Attempt {
    if (auto e = faults_.Take(file->dosName, FaultOperation::kWrite)) return {kOk, e};
    // Tests count, not wanted: a one-byte write halved to 0 must not truncate the file.
    if (count == 0) {
      // Writing nothing cuts the file off at the file pointer.
      const auto at = ::lseek(file->fd, 0, SEEK_CUR);
      // ftruncate also lengthens the file when the pointer stands beyond its end.
      if (at < 0 || ::ftruncate(file->fd, at) != 0) {
        const auto e = MapErrno(errno, true, kAccessDenied);
        return {e.error, e.critical ? Critical(*e.critical, file->drive, true) : std::nullopt};
      }
      return {};
    }
    while (done < wanted) {
      const auto n = ::write(file->fd, static_cast<const char*>(buffer) + done, wanted - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        // No room left, no quota left, or the size limit reached: the loop stops and the short
        // count goes back with kOk.
        if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
        const auto e = MapErrno(errno, true, kAccessDenied);
        return {e.error, e.critical ? Critical(*e.critical, file->drive, true) : std::nullopt};
      }
      done += static_cast<std::uint32_t>(n);
    }
    return {};
  });
  return {done, error};
}

// Moves the file pointer and returns the new position. Positions past the end are accepted, while
// one before the start makes lseek fail and gives kInvalidFunction.
DosResult<std::uint32_t> HostDos::Seek(std::uint16_t handle, std::int32_t offset, SeekOrigin origin) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return {0, kInvalidHandle};
  const int whence = origin == SeekOrigin::kStart     ? SEEK_SET
                     : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                      : SEEK_END;
  // DOS takes the offset of 42h from AL = 0 as unsigned (CX:DX).
  const off_t where =
      origin == SeekOrigin::kStart ? static_cast<off_t>(static_cast<std::uint32_t>(offset)) : offset;
  const auto at = ::lseek(file->fd, where, whence);
  if (at < 0) return {0, kInvalidFunction};
  return {static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(at), UINT32_MAX)),
          kOk};
}

std::uint16_t HostDos::Close(std::uint16_t handle) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return kInvalidHandle;
  // The stamp of 5701h outlives later writes, as DOS keeps it for the
  // directory entry it writes at close.
  if (file->stamp) {
    // The remembered word has the time in its lower half and the date in its upper. It must be
    // applied before the close, while the descriptor is still there.
    const auto t = UnpackDosDateTime(static_cast<std::uint16_t>(*file->stamp & 0xFFFF),
                                     static_cast<std::uint16_t>(*file->stamp >> 16));
    const struct timespec times[2] = {{t, 0}, {t, 0}};
    ::futimens(file->fd, times);
  }
  ::close(file->fd);
  // Frees the slot, so the handle number can be given out again.
  files_[handle].reset();
  return kOk;
}

// Sets the stamp on the host file at once and also remembers it, because later writes would change
// the host's time; Close then sets it again.
std::uint16_t HostDos::SetFileDateTime(std::uint16_t handle, std::uint16_t time, std::uint16_t date) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return kInvalidHandle;
  file->stamp = std::uint32_t{date} << 16 | time;
  const auto t = UnpackDosDateTime(time, date);
  // Access and modification time both get the DOS stamp.
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  if (::futimens(file->fd, times) != 0) return kAccessDenied;
  return kOk;
}

DosResult<std::uint32_t> HostDos::GetFileDateTime(std::uint16_t handle) {
  auto* file = HandleFile(handle);
  if (file == nullptr) return {0, kInvalidHandle};
  // The remembered word is returned exactly as it was set, without a detour through host time,
  // which could normalise or clamp it.
  if (file->stamp) return {*file->stamp, kOk};
  struct stat st {};
  if (::fstat(file->fd, &st) != 0) return {0, kAccessDenied};
  return {PackDosDateTime(st.st_mtime), kOk};
}

// Returns the value of the first matching entry. Case counts, and an unset variable looks the same
// as an empty one.
std::string HostDos::Environment(const std::string& name) {
  // With the '=' included, a search for PATH does not match "PATHEXT=...".
  const auto prefix = name + '=';
  for (const auto& entry : config_.environment) {
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
  }
  return "";
}

// Gives the host path of an existing DOS file or directory, or nothing. Locate does not handle the
// root, which becomes the first folder of the drive.
std::optional<fs::path> HostDos::HostPathOf(const std::string& dosPath) {
  const auto parsed =
      ParseDosPath(dosPath, current_, [this](std::uint8_t d) { return config_.currentDirectories[d]; });
  if (!parsed || !config_.drives.Exists(parsed->drive)) return std::nullopt;
  if (parsed->components.empty()) {
    const auto dirs = HostDirectories(parsed->drive, {});
    if (dirs.empty()) return std::nullopt;
    return dirs.front();
  }
  const auto found = Locate(parsed->drive, parsed->components);
  if (!found) return std::nullopt;
  return found->path;
}

// Runs a program and waits for it to end. kOk means that it was started; how it ended is in
// exitWord_. Strings and pointer arrays are prepared before the fork, because the child must not
// allocate memory.
std::uint16_t HostDos::Execute(const std::string& program, const std::string& tail) {
  const auto comspec = Environment("COMSPEC");
  fs::path hostProgram;
  // The command interpreter is named as the host knows it ("/bin/sh"), not as
  // a DOS path: it lives outside every drive.
  if (!comspec.empty() && program == comspec && comspec.front() == '/') {
    hostProgram = comspec;
  } else {
    const auto parsed =
        ParseDosPath(program, current_, [this](std::uint8_t d) { return config_.currentDirectories[d]; });
    if (!parsed || !config_.drives.Exists(parsed->drive)) return kPathNotFound;
    const auto found = Locate(parsed->drive, parsed->components);
    if (!found || S_ISDIR(found->st.st_mode)) return kFileNotFound;
    hostProgram = found->path;
  }

  std::vector<std::string> args{hostProgram.string()};
  std::size_t start = tail.find_first_not_of(' ');
  // "/C" must be a word of its own: "/C dir" and a bare "/c" count, "/Copy" does not.
  const bool slashC = start != std::string::npos && tail.size() >= start + 2 && tail[start] == '/' &&
                      (tail[start + 1] == 'C' || tail[start + 1] == 'c') &&
                      (tail.size() == start + 2 || tail[start + 2] == ' ');
  if (program == comspec && IsPosixShell(hostProgram) && slashC) {
    // "/C cmd args" to COMMAND.COM is "-c 'cmd args'" to a POSIX shell.
    const auto rest = tail.find_first_not_of(' ', start + 2);
    args.emplace_back("-c");
    // The command stays one argument, as the shell splits it itself: "/C dir a" becomes "-c" and
    // "dir a".
    args.push_back(rest == std::string::npos ? std::string{} : HostNameOfDosName(tail.substr(rest)));
  } else {
    for (auto& w : SplitTail(tail)) args.push_back(std::move(w));
  }

  // The child starts in the host directory behind the current DOS directory, in the first folder
  // that has it.
  const auto dirs = HostDirectories(current_, config_.currentDirectories[current_]);
  if (dirs.empty()) return kPathNotFound;
  const auto& workingFolder = dirs.front();

  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // argv points into the strings of args, so args must not change from here until the exec. The
  // same holds for envp and the environment.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(config_.environment.size() + 1);
  for (auto& e : config_.environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The pipe tells a failed start from a program that ran and returned 127 itself.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return kInsufficientMemory;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return kInsufficientMemory;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on; a failed exec reports its
    // errno through the pipe, which closes by itself when exec succeeds.
    int err = 0;
    if (::chdir(workingFolder.c_str()) != 0) {
      err = errno;
    } else {
      ::execve(argv[0], argv.data(), envp.data());
      err = errno;
    }
    [[maybe_unused]] const auto n = ::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  // The parent's write end is closed by now; otherwise the read would wait forever after a
  // successful exec.
  int err = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  // Waits even when the exec failed, so that no zombie process remains.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A complete errno arrived, so the program did not start and exitWord_ keeps its earlier value.
  // After a successful exec the read returns 0.
  if (got == static_cast<ssize_t>(sizeof err)) return ExecErrno(err);
  if (WIFEXITED(status)) {
    // A normal end has 0 in the high byte and the exit code in the low one: code 3 gives 0003h.
    exitWord_ = static_cast<std::uint16_t>(WEXITSTATUS(status) & 0xFF);
  } else {
    // Killed by a signal: termination type 1, as a program ended by
    // Ctrl-Break, with the signal number as its code.
    exitWord_ = static_cast<std::uint16_t>(0x0100 | (WIFSIGNALED(status) ? (WTERMSIG(status) & 0xFF) : 0));
  }
  return kOk;
}

// Returns the previous handler so that the caller can put it back. An empty one makes critical
// errors fail without asking.
CriticalErrorHandler HostDos::SetCriticalErrorHandler(CriticalErrorHandler handler) {
  auto old = std::move(handler_);
  handler_ = std::move(handler);
  return old;
}

}  // namespace fi::platform
