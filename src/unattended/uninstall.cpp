/*
 * Takes back the files and directories a manifest records. PlanUninstall decides about each record
 * without changing the disk, asking an UninstallProbe what is there now; Uninstall carries that
 * plan out, or only words it for a dry run, and reports. Files are settled before directories,
 * because a directory may go only when all it holds goes too. A removal that fails turns its step
 * into a kept one, and the manifest outlives the run as long as a file is kept.
 */
#include "unattended/uninstall.hpp"

#include <algorithm>
#include <set>

#include "dos/paths.hpp"
#include "dos/upper_case.hpp"
#include "host/folder_medium.hpp"
#include "unattended/manifest_recorder.hpp"

namespace fi::unattended {

namespace {

using Action = UninstallStep::Action;
using Kind = ManifestRecord::Kind;
using Path = std::vector<std::string>;

// Paths are compared in upper case, as DOS does not tell names apart by case.
Path Upper(const Path& path) {
  Path upper;
  for (const auto& c : path) upper.push_back(dos::UpperDos(c));
  return upper;
}

// Answers the plan's questions from the one drive folder it refers to, which must outlive it.
class MediumProbe final : public UninstallProbe {
 public:
  explicit MediumProbe(host::FolderMedium& medium) : medium_(medium) {}

  // The cheap tests come first: only a file of the recorded size is read for its CRC. "120000\r\n"
  // in place of "000000\r\n" has the same 8 bytes and is found changed by the CRC alone.
  FileState File(const ManifestRecord& record) override {
    const auto entry = medium_.Stat(record.components);
    // Only the two not-found errors mean the file is missing; with any other it counts as
    // unreadable, and the plan keeps it.
    if (!entry.ok())
      return entry.status.error == host::kFileNotFound || entry.status.error == host::kPathNotFound
                 ? FileState::kMissing
                 : FileState::kUnreadable;
    if (entry.value.directory()) return FileState::kNotAFile;
    if (entry.value.size != record.size) return FileState::kChanged;
    auto opened = medium_.Open(record.components, host::OpenMode::kRead);
    if (!opened.ok()) return FileState::kUnreadable;
    const FileSum sum = SumOf(*opened.value);
    if (!sum.ok) return FileState::kUnreadable;
    return sum.size == record.size && sum.crc == record.crc ? FileState::kSame : FileState::kChanged;
  }

  std::optional<std::vector<std::string>> HostNames(const Path& directory) override {
    auto names = medium_.HostNames(directory);
    if (!names.ok()) return std::nullopt;
    return names.value;
  }

 private:
  host::FolderMedium& medium_;
};

std::string Shown(const ManifestRecord& r) {
  return DosPathText(r.drive, r.components) + (r.kind == Kind::kDirectory ? "\\" : "");
}

}  // namespace

// Two passes over the records, both from the last to the first. The file pass must be complete
// before the directory pass, which reads removed and manifestStays.
UninstallPlan PlanUninstall(const Manifest& manifest, UninstallProbe& probe) {
  UninstallPlan plan;
  std::set<Path> removed;  // upper-case paths that will be gone
  for (auto r = manifest.records.rbegin(); r != manifest.records.rend(); ++r) {
    if (r->kind != Kind::kFile) continue;
    UninstallStep step{*r, Action::kRemove, {}};
    // The probe knows only the target drive's folder, so a record of another drive must not be
    // asked about there.
    if (r->drive != manifest.targetDrive) {
      step.action = Action::kKeep;
      step.note = "on another drive than the target, which this uninstall leaves alone";
    } else {
      switch (probe.File(*r)) {
        case UninstallProbe::FileState::kMissing:
          step.action = Action::kGone;
          step.note = "not there any more";
          break;
        case UninstallProbe::FileState::kSame:
          if (r->replaced) step.note = "it had replaced a file of the same name, which does not come back";
          break;
        case UninstallProbe::FileState::kChanged:
          step.action = Action::kKeep;
          step.note = "changed since the installation";
          break;
        case UninstallProbe::FileState::kNotAFile:
          step.action = Action::kKeep;
          step.note = "is no file now";
          break;
        case UninstallProbe::FileState::kUnreadable:
          step.action = Action::kKeep;
          step.note = "cannot be read, so cannot be told unchanged";
          break;
      }
    }
    if (step.action == Action::kKeep) plan.manifestStays = true;
    // Only what will be removed is entered. A file that is gone is left out, so if a link of its
    // name still stands in the directory, it keeps that directory.
    if (step.action == Action::kRemove) removed.insert(Upper(r->components));
    plan.steps.push_back(std::move(step));
  }
  const Path target = Upper(manifest.target);
  // A directory is recorded after its parent, so going backwards meets SUB before NEBEL and NEBEL
  // before VALDORIN.
  for (auto r = manifest.records.rbegin(); r != manifest.records.rend(); ++r) {
    if (r->kind != Kind::kDirectory) continue;
    UninstallStep step{*r, Action::kRemove, {}};
    const Path path = Upper(r->components);
    const auto names = r->drive == manifest.targetDrive ? probe.HostNames(r->components) : std::nullopt;
    if (r->drive != manifest.targetDrive) {
      step.action = Action::kKeep;
      step.note = "on another drive than the target, which this uninstall leaves alone";
    } else if (!names) {
      step.action = Action::kGone;
      step.note = "not there any more";
    } else {
      for (const auto& host : *names) {
        // The manifest's own file does not hold the target directory when it is going to be
        // removed. If it stays, it is treated like any other entry and the target is kept.
        if (host == kManifestName && path == target && !plan.manifestStays) continue;
        const auto dosName = dos::DosNameOfHostName(host);
        Path inside = path;
        if (dosName) inside.push_back(*dosName);
        // One entry is enough to keep the directory: a host name without a DOS name, or a path
        // that is not about to go.
        if (!dosName || !removed.contains(inside)) {
          step.action = Action::kKeep;
          step.note = "holds what the installation did not make, or kept";
          break;
        }
      }
    }
    // Entered at once, so the parent, which comes later, does not count this directory as
    // something left in it.
    if (step.action == Action::kRemove) removed.insert(path);
    plan.steps.push_back(std::move(step));
  }
  return plan;
}

UninstallReport Uninstall(host::FolderMedium& drive, const Manifest& manifest, bool dryRun) {
  UninstallReport report;
  MediumProbe probe(drive);
  UninstallPlan plan = PlanUninstall(manifest, probe);
  std::size_t files = 0, directories = 0, kept = 0;
  // Does the removal of one step. A dry run and steps that are kept or gone pass through
  // untouched; a failure is noted in the step, so the report below tells what really happened.
  auto carry = [&](UninstallStep& step) {
    if (step.action != Action::kRemove || dryRun) return;
    const auto status = step.record.kind == Kind::kFile ? drive.Delete(step.record.components)
                                                        : drive.RemoveDirectory(step.record.components);
    if (status.ok()) return;
    step.action = Action::kKeep;
    step.note = "cannot be removed";
  };
  for (auto& step : plan.steps) {
    if (step.record.kind != Kind::kFile) continue;
    carry(step);
    // Set again here because carry may just have turned a removal into a kept file, which the plan
    // could not foresee.
    if (step.action == Action::kKeep) plan.manifestStays = true;
  }
  // The target directory holds the manifest, which goes when no file stays.
  if (!dryRun && !plan.manifestStays) drive.RemoveHostFile(manifest.target, std::string(kManifestName));
  for (auto& step : plan.steps) {
    if (step.record.kind == Kind::kDirectory) carry(step);
  }

  // The copy retains the manifest's other fields; only the records are collected anew.
  Manifest rest = manifest;
  rest.records.clear();
  for (auto& step : plan.steps) {
    const bool isFile = step.record.kind == Kind::kFile;
    std::string verb;
    switch (step.action) {
      case Action::kRemove:
        verb = dryRun ? "would remove" : "removed";
        ++(isFile ? files : directories);
        break;
      case Action::kKeep:
        verb = dryRun ? "would keep" : "kept";
        ++kept;
        // The steps run against the manifest's order, so putting each at the front turns it round
        // again. CONFIG.DAT, SUB, NEBEL, VALDORIN become VALDORIN, NEBEL, SUB, CONFIG.DAT, with
        // parents before children as the next uninstall needs them.
        rest.records.insert(rest.records.begin(), step.record);
        break;
      case Action::kGone:
        verb = "gone";
        break;
    }
    // Pads the verb to 13 columns, with at least one space: "removed" gets 6, "kept" 9, "would
    // remove" 1.
    std::string line = verb + std::string(std::max<std::size_t>(13, verb.size() + 1) - verb.size(), ' ') +
                       Shown(step.record);
    if (!step.note.empty()) line += ": " + step.note;
    report.lines.push_back(std::move(line));
  }
  // The kept files and the directories around them, for the next uninstall.
  if (!dryRun && plan.manifestStays)
    drive.ReplaceHostFile(manifest.target, std::string(kManifestName), ManifestText(rest));

  auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  report.kept = kept > 0;
  // Entries that were already gone have their line in the report but are in none of these counts.
  report.summary = std::string(dryRun ? "would remove " : "removed ") + count(files, "file", "files") +
                   " and " + count(directories, "directory", "directories") + " of " +
                   DosPathText(manifest.targetDrive, manifest.target) +
                   (kept > 0 ? std::string("; ") + (dryRun ? "would keep " : "kept ") +
                                   count(kept, "entry", "entries") + " (listed above)"
                             : std::string());
  return report;
}

}  // namespace fi::unattended
