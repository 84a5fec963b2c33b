#include "unattended/manifest_recorder.hpp"

#include <algorithm>

#include "dos/upper_case.hpp"
#include "platform/folder_medium.hpp"
#include "platform/host_dos.hpp"
#include "unpack/crc32.hpp"

namespace fi::unattended {

FileSum SumOf(platform::MediumFile& file) {
  FileSum sum;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    const auto got = file.ReadAt(sum.size, buffer);
    sum.crc = unpack::Crc32(sum.crc, buffer.data(), got.value);
    sum.size += got.value;
    if (!got.ok()) sum.ok = false;
    if (!got.ok() || got.value < buffer.size()) return sum;
  }
}

ManifestRecorder::~ManifestRecorder() {
  if (begun_) dos_.SetEvents(nullptr);
}

void ManifestRecorder::Begin(std::uint8_t targetDrive, std::vector<std::string> target,
                             std::vector<std::string> answers) {
  manifest_.targetDrive = targetDrive;
  manifest_.target = std::move(target);
  manifest_.answers = std::move(answers);
  if (auto* folder = dos_.FolderInDrive(targetDrive); folder != nullptr && folder->Present().ok()) {
    manifest_.driveFolders[targetDrive] = folder->folder().string();
    // Installed into the same directory before: that installation's files
    // stay in the manifest, and what this one writes over them is not
    // taken for a user's file.
    const auto earlier =
        folder->ReadHostFile(manifest_.target, std::string(kManifestName), kManifestMaxBytes);
    if (earlier.ok()) {
      const ParsedManifest parsed = ParseManifest(earlier.value);
      if (parsed.error.empty() && ManifestProblem(parsed.manifest).empty() &&
          parsed.manifest.targetDrive == targetDrive &&
          SameDosPath(parsed.manifest.target, manifest_.target)) {
        manifest_.records = parsed.manifest.records;
        for (const auto& [drive, host] : parsed.manifest.driveFolders)
          manifest_.driveFolders.emplace(drive, host);
      }
    }
  }
  begun_ = true;
  dos_.SetEvents(this);
  Save();
}

ManifestRecord* ManifestRecorder::Find(ManifestRecord::Kind kind, const platform::DosPlace& place) {
  for (auto& r : manifest_.records) {
    if (r.kind == kind && r.drive == place.drive && SameDosPath(r.components, place.components)) return &r;
  }
  return nullptr;
}

ManifestRecord& ManifestRecorder::Add(ManifestRecord::Kind kind, const platform::DosPlace& place) {
  if (auto* folder = dos_.FolderInDrive(place.drive);
      folder != nullptr && !manifest_.driveFolders.contains(place.drive))
    manifest_.driveFolders[place.drive] = folder->folder().string();
  ManifestRecord r;
  r.kind = kind;
  r.drive = place.drive;
  r.components = place.components;
  r.hostPath = place.hostPath.string();
  manifest_.records.push_back(std::move(r));
  return manifest_.records.back();
}

void ManifestRecorder::DirectoryMade(const platform::DosPlace& place) {
  if (Find(ManifestRecord::Kind::kDirectory, place) == nullptr) Add(ManifestRecord::Kind::kDirectory, place);
  if (tell_) tell_("made", place, 0);
  Save();
}

void ManifestRecorder::FileCreated(const platform::DosPlace& place, bool replaced) {
  // A file the installation writes a second time keeps what it replaced
  // the first time: the user's file, or none.
  ManifestRecord* r = Find(ManifestRecord::Kind::kFile, place);
  if (r == nullptr) {
    r = &Add(ManifestRecord::Kind::kFile, place);
    r->replaced = replaced;
  }
  r->size = 0;
  r->crc = 0;
  Save();
}

void ManifestRecorder::FileWritten(const platform::DosPlace& place, platform::MediumFile& file) {
  // A file a program changed that the installation did not make is not its.
  ManifestRecord* r = Find(ManifestRecord::Kind::kFile, place);
  if (r == nullptr) return;
  const FileSum sum = SumOf(file);
  r->size = sum.size;
  r->crc = sum.crc;
  if (tell_) tell_("written", place, sum.size);
  Save();
}

void ManifestRecorder::FileDeleted(const platform::DosPlace& place) {
  if (ManifestRecord* r = Find(ManifestRecord::Kind::kFile, place)) {
    manifest_.records.erase(manifest_.records.begin() + (r - manifest_.records.data()));
  }
  if (tell_) tell_("deleted", place, 0);
  Save();
}

std::size_t ManifestRecorder::Files() const {
  return static_cast<std::size_t>(
      std::count_if(manifest_.records.begin(), manifest_.records.end(),
                    [](const auto& r) { return r.kind == ManifestRecord::Kind::kFile; }));
}

std::uint64_t ManifestRecorder::Bytes() const {
  std::uint64_t bytes = 0;
  for (const auto& r : manifest_.records) bytes += r.size;
  return bytes;
}

std::filesystem::path ManifestRecorder::TargetFolder() const {
  auto* folder = dos_.FolderInDrive(manifest_.targetDrive);
  return folder == nullptr ? std::filesystem::path{} : folder->HostPath(manifest_.target);
}

void ManifestRecorder::Save() {
  // Until the target directory is made there is nowhere to keep it; what
  // is made before (its parents) is kept here and written with it.
  auto* folder = dos_.FolderInDrive(manifest_.targetDrive);
  if (folder == nullptr || !folder->Present().ok()) return;
  folder->ReplaceHostFile(manifest_.target, std::string(kManifestName), ManifestText(manifest_));
}

}  // namespace fi::unattended
