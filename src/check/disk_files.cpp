/*
 * Lets the checker search and read a set of distribution disks through the host's DOS calls, all
 * of them in one drive. The constructor gives every disk to that drive and notes which were given
 * twice; each search or read then puts in the disk it needs. Search results are cached, file
 * contents are not. A device error reaches the caller of Read through critical_, which the handler
 * fills.
 */
#include "check/disk_files.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include "dos/paths.hpp"
#include "host/host_dos.hpp"

namespace fi::check {

namespace {

// Drive A:, where the installer finds its disks; its current directory, the
// source directory, is the root.
constexpr std::uint8_t kDrive = 0;
// A DISK line's disk character names the disks "1" to "9".
constexpr std::size_t kNamedDisks = 9;

}  // namespace

// The last part may be a pattern, and the folders are resolved from the root: "SUB\*.TXT" gives
// {"SUB"} and "*.TXT". A path that ends without a name gives nullopt.
std::optional<DiskPath> SplitDiskPath(std::string_view dosPath) {
  const auto split = dos::Path::Parse(dosPath);
  if (!split || split->Name().empty()) return std::nullopt;
  DiskPath path;
  path.last = split->Name();
  auto directories = split->Directory().Resolved({});
  if (!directories) return std::nullopt;
  path.directories = std::move(directories->components);
  return path;
}

DiskFiles::DiskFiles(const std::vector<std::filesystem::path>& disks) {
  // Without disks dos_ stays null: Find has nothing to loop over, but FindOn and Read must not be
  // called.
  if (disks.empty()) return;
  host::HostDosConfig config;
  for (const auto& disk : disks) config.drives.Add(kDrive, disk);
  config.environment = {};
  dos_ = std::make_unique<host::HostDos>(std::move(config));
  // A disk error fails the call, as DOS does with no handler to ask; what it
  // was is kept for the message.
  dos_->SetCriticalErrorHandler([this](const host::CriticalError& error) {
    critical_ = error.code;
    return host::CriticalAnswer::kFail;
  });
  const host::DriveSet& set = dos_->Set(kDrive);
  for (std::size_t d = 0; d < set.size(); ++d) {
    names_.push_back(set.Label(d));
    for (std::size_t earlier = 0; earlier < d; ++earlier) {
      std::error_code ec;
      // The error_code form does not throw; two paths that cannot be compared count as different
      // disks.
      if (std::filesystem::equivalent(set.Label(earlier), set.Label(d), ec)) {
        repeats_.emplace_back(d, earlier);
        break;
      }
    }
  }
}

DiskFiles::~DiskFiles() = default;

bool DiskFiles::Same(std::size_t a, std::size_t b) const {
  if (a == b) return true;
  return std::any_of(repeats_.begin(), repeats_.end(), [&](const auto& repeat) {
    return (repeat.first == a && repeat.second == b) || (repeat.first == b && repeat.second == a);
  });
}

void DiskFiles::Insert(std::size_t disk) {
  // '1' + disk is a disk character only for 0 to 8, so disk must be below kNamedDisks; what FindOn
  // returns is.
  if (dos_->InsertedMedium(kDrive) != disk) dos_->AskForDisk(kDrive, static_cast<char>('1' + disk));
}

const std::vector<DiskFiles::Found>& DiskFiles::FindOn(std::size_t disk, std::string_view dosPath,
                                                       std::uint8_t attributes) {
  const auto key = std::make_tuple(disk, std::string(dosPath), attributes);
  if (const auto known = foundOn_.find(key); known != foundOn_.end()) return known->second;
  // The entry is made before the search, so a bad path or a tenth disk is remembered as an empty
  // result too. References into a std::map stay valid while it grows, so callers may hold one
  // across later searches.
  std::vector<Found>& found = foundOn_[key];
  const auto path = SplitDiskPath(dosPath);
  if (!path || disk >= kNamedDisks) return found;
  Insert(disk);
  // The installer's search path: the source drive, the source directory
  // and the name as the line gives it.
  host::FindData data;
  for (auto error = dos_->FindFirst("A:\\" + std::string(dosPath), attributes, data); error == host::kOk;
       error = dos_->FindNext(data)) {
    if ((data.attribute & host::kAttrDirectory) != 0) continue;
    Found f{disk, path->directories, data.size, data.attribute};
    f.path.push_back(data.name);
    found.push_back(std::move(f));
  }
  return found;
}

const std::vector<DiskFiles::Found>& DiskFiles::Find(std::string_view dosPath, std::uint8_t attributes) {
  const auto key = std::make_pair(std::string(dosPath), attributes);
  if (const auto known = found_.find(key); known != found_.end()) return known->second;
  std::vector<Found>& found = found_[key];
  for (std::size_t d = 0; d < size(); ++d) {
    const auto& on = FindOn(d, dosPath, attributes);
    found.insert(found.end(), on.begin(), on.end());
  }
  return found;
}

host::MediumStatus DiskFiles::Read(std::size_t disk, const host::MediumPath& path,
                                   std::vector<std::uint8_t>& out) {
  Insert(disk);
  std::string dosPath = "A:";
  for (const auto& part : path) dosPath += "\\" + part;
  auto failed = [this](std::uint16_t error) {
    const auto status =
        critical_ ? host::MediumStatus::Critical(*critical_) : host::MediumStatus::Error(error);
    critical_.reset();
    return status;
  };
  // An earlier search may have left a code here; without the reset a plain open error would be
  // reported as that device error.
  critical_.reset();
  const auto opened = dos_->Open(dosPath, host::OpenMode::kRead);
  if (!opened.ok()) return failed(opened.error);
  // A failed open leaves out as it was; a failed read leaves the blocks read before it.
  out.clear();
  std::vector<std::uint8_t> block(61440);
  for (;;) {
    const auto got = dos_->Read(opened.value, block.data(), block.size());
    if (!got.ok()) {
      dos_->Close(opened.value);
      return failed(got.error);
    }
    if (got.value == 0) break;
    out.insert(out.end(), block.begin(), block.begin() + got.value);
  }
  dos_->Close(opened.value);
  return {};
}

}  // namespace fi::check
