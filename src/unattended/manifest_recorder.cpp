/*
 * Turns the events of a running installation into manifest records, and keeps a list, an index
 * into that list and the text on disk in step. An event handler finds, adds or drops its record in
 * memory first and then hands one line to Save, which appends it or falls back to SaveWhole. Begin
 * has to come first, because it sets the target and registers the recorder for events. Finish, or
 * the destructor, writes the manifest anew from the list.
 */
#include "unattended/manifest_recorder.hpp"

#include <algorithm>

#include "dos/upper_case.hpp"
#include "host/folder_medium.hpp"
#include "host/host_dos.hpp"
#include "unpack/crc32.hpp"

namespace fi::unattended {

// Reads blocks of 64 KiB, with the bytes counted so far as the next offset. A block that is not
// full ends the file: 100000 bytes take reads of 65536 and 34464, while exactly 65536 bytes need a
// second read that yields nothing. After a failed read the sum covers what was read until then.
FileSum SumOf(host::MediumFile& file) {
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

// Events are cut off before the last write, since HostDos holds a plain pointer to this object.
// The HostDos must therefore outlive the recorder.
ManifestRecorder::~ManifestRecorder() {
  if (!begun_) return;
  dos_.SetEvents(nullptr);
  Finish();
}

void ManifestRecorder::Finish() {
  if (begun_) SaveWhole();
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
      // An earlier manifest counts if it parses, has no problem and belongs to this same drive and
      // directory; otherwise the recorder starts with no records.
      if (parsed.error.empty() && ManifestProblem(parsed.manifest).empty() &&
          IsManifestOf(parsed.manifest, targetDrive, manifest_.target)) {
        for (const auto& r : parsed.manifest.records) Add(r);
        // emplace leaves a drive that is already entered alone, so the target drive's present
        // folder wins over the earlier one.
        for (const auto& [drive, host] : parsed.manifest.driveFolders)
          manifest_.driveFolders.emplace(drive, host);
      }
    }
  }
  begun_ = true;
  dos_.SetEvents(this);
  SaveWhole();
}

ManifestRecord ManifestRecorder::RecordOf(ManifestRecord::Kind kind, const host::DosPlace& place) {
  ManifestRecord r;
  r.kind = kind;
  r.drive = place.drive;
  r.components = place.components;
  r.hostPath = place.hostPath.string();
  return r;
}

ManifestRecord* ManifestRecorder::Find(const ManifestRecord& record) {
  const auto found = index_.find(RecordKey(record));
  return found == index_.end() ? nullptr : &*found->second;
}

// The key must not be in the index yet, or the older record would stay in the list with nothing
// pointing to it. References stay good while other records come and go, as a std::list does not
// move its elements.
ManifestRecord& ManifestRecorder::Add(ManifestRecord record) {
  if (auto* folder = dos_.FolderInDrive(record.drive);
      folder != nullptr && !manifest_.driveFolders.contains(record.drive))
    manifest_.driveFolders[record.drive] = folder->folder().string();
  // Taken before the record is moved away, which would leave nothing to build the key from.
  const std::string key = RecordKey(record);
  records_.push_back(std::move(record));
  index_[key] = std::prev(records_.end());
  return records_.back();
}

Manifest ManifestRecorder::Current() const {
  Manifest m = manifest_;
  m.records.assign(records_.begin(), records_.end());
  return m;
}

void ManifestRecorder::DirectoryMade(const host::DosPlace& place) {
  if (tell_) tell_("made", place, 0);
  ManifestRecord made = RecordOf(ManifestRecord::Kind::kDirectory, place);
  // A directory already recorded is still told to the log, but gets no second line.
  if (Find(made) != nullptr) return;
  Save(RecordLine(Add(std::move(made))));
}

void ManifestRecorder::FileCreated(const host::DosPlace& place, bool replaced) {
  // A file the installation writes a second time keeps what it replaced
  // the first time: the user's file, or none.
  ManifestRecord made = RecordOf(ManifestRecord::Kind::kFile, place);
  ManifestRecord* r = Find(made);
  if (r == nullptr) {
    made.replaced = replaced;
    r = &Add(std::move(made));
  }
  // The contents are unknown until FileWritten sums them, so a run that ends in between leaves 0
  // and 0 here.
  r->size = 0;
  r->crc = 0;
  Save(RecordLine(*r));
}

void ManifestRecorder::FileWritten(const host::DosPlace& place, host::MediumFile& file) {
  // A file a program changed that the installation did not make is not its.
  ManifestRecord* r = Find(RecordOf(ManifestRecord::Kind::kFile, place));
  if (r == nullptr) return;
  const FileSum sum = SumOf(file);
  r->size = sum.size;
  r->crc = sum.crc;
  if (tell_) tell_("written", place, sum.size);
  Save(RecordLine(*r));
}

void ManifestRecorder::FileDeleted(const host::DosPlace& place) {
  if (tell_) tell_("deleted", place, 0);
  const auto found = index_.find(RecordKey(RecordOf(ManifestRecord::Kind::kFile, place)));
  if (found == index_.end()) return;
  // The list element goes first, because its iterator is stored in the index entry erased next.
  records_.erase(found->second);
  index_.erase(found);
  Save(GoneLine(place.drive, place.components));
}

std::size_t ManifestRecorder::Files() const {
  return static_cast<std::size_t>(std::count_if(
      records_.begin(), records_.end(), [](const auto& r) { return r.kind == ManifestRecord::Kind::kFile; }));
}

std::uint64_t ManifestRecorder::Bytes() const {
  std::uint64_t bytes = 0;
  for (const auto& r : records_) bytes += r.size;
  return bytes;
}

std::filesystem::path ManifestRecorder::TargetFolder() const {
  auto* folder = dos_.FolderInDrive(manifest_.targetDrive);
  return folder == nullptr ? std::filesystem::path{} : folder->HostPath(manifest_.target);
}

bool ManifestRecorder::SaveWhole() {
  // Until the target directory is made there is nowhere to keep it; what
  // is made before (its parents) is kept here and written with it.
  auto* folder = dos_.FolderInDrive(manifest_.targetDrive);
  if (folder == nullptr || !folder->Present().ok()) return false;
  // A failed write clears inPlace_, so the next step tries the whole manifest again.
  inPlace_ =
      folder->ReplaceHostFile(manifest_.target, std::string(kManifestName), ManifestText(Current())).ok();
  return inPlace_;
}

void ManifestRecorder::Save(const std::string& line) {
  // The line can be dropped here: the caller has already changed records_, so the whole text
  // includes this step.
  if (!inPlace_) {
    SaveWhole();
    return;
  }
  auto* folder = dos_.FolderInDrive(manifest_.targetDrive);
  // Gone since (the user took the target away): written whole when it is back.
  if (folder == nullptr || !folder->AppendHostFile(manifest_.target, std::string(kManifestName), line).ok())
    inPlace_ = false;
}

}  // namespace fi::unattended
