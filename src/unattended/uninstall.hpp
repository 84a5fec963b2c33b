#pragma once
// floppy-install --uninstall: takes an installation back by its manifest.
// Files whose size and CRC-32 are still what the installation wrote are
// removed; then the directories it made, deepest first, where nothing else
// is left in them. A file changed since, a directory that holds anything
// the installation did not make, and whatever lies on another drive are
// kept and listed. Nothing the manifest does not name is ever removed, and
// everything is done inside the drive's folder, by DOS paths, never through
// a symbolic link (folder_medium.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "unattended/manifest.hpp"

namespace fi::host {
class FolderMedium;
}

namespace fi::unattended {

// What is on the disk now, as the plan needs it.
class UninstallProbe {
 public:
  enum class FileState { kMissing, kSame, kChanged, kNotAFile, kUnreadable };
  virtual ~UninstallProbe() = default;
  // Whether the file is there with the size and CRC-32 of the record.
  virtual FileState File(const ManifestRecord& record) = 0;
  // Every host name in a directory; nullopt when the directory is not there.
  virtual std::optional<std::vector<std::string>> HostNames(const std::vector<std::string>& directory) = 0;
};

struct UninstallStep {
  enum class Action { kRemove, kKeep, kGone };
  ManifestRecord record;
  Action action = Action::kRemove;
  std::string note;  // why it is kept, or what removing it means
};

struct UninstallPlan {
  // The files, last made first, then the directories, deepest first.
  std::vector<UninstallStep> steps;
  // The manifest stays (with what is kept) when a file is kept: the next
  // uninstall can take it once the user has looked at it.
  bool manifestStays = false;
};

// The plan for a manifest whose problems (ManifestProblem) were none.
UninstallPlan PlanUninstall(const Manifest& manifest, UninstallProbe& probe);

struct UninstallReport {
  std::vector<std::string> lines;  // one per record: what was done, UTF-8
  std::string summary;             // one line
  bool kept = false;               // anything kept: exit code 1
};

// Carries the plan out on the target drive's folder (or only tells what it
// would do, dryRun). The manifest is removed when nothing is kept, and
// rewritten with what is kept otherwise.
UninstallReport Uninstall(host::FolderMedium& drive, const Manifest& manifest, bool dryRun);

}  // namespace fi::unattended
