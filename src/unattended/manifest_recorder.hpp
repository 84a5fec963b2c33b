#pragma once
// Keeps the manifest of the installation that runs: HostDos tells it every
// directory made and file created, written or deleted (dos_events.hpp). The
// manifest goes into the target directory as soon as there is one, written
// whole and at once (beside itself, then renamed); from then on each step
// is appended to it as a line of its own, so that a run that ends in any
// way, a crash included, leaves a manifest that is true, and an installation
// of thousands of files does not write its manifest thousands of times.
// Finish writes it anew, each record once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "host/dos_events.hpp"
#include "unattended/manifest.hpp"

namespace fi::host {
class HostDos;
}

namespace fi::unattended {

class ManifestRecorder final : public host::DosEvents {
 public:
  // What the host did, for the log: "made", "written", "deleted", the
  // place, and the size of a written file.
  using Tell = std::function<void(std::string_view what, const host::DosPlace& place, std::uint64_t size)>;

  explicit ManifestRecorder(host::HostDos& dos) : dos_(dos) {}
  ~ManifestRecorder() override;
  ManifestRecorder(const ManifestRecorder&) = delete;
  ManifestRecorder& operator=(const ManifestRecorder&) = delete;

  // The installation begins: where it goes, and the answers that make the
  // same choices. From here on HostDos tells this recorder what it makes.
  void Begin(std::uint8_t targetDrive, std::vector<std::string> target, std::vector<std::string> answers);
  void SetTell(Tell tell) { tell_ = std::move(tell); }
  // The installation has ended: the manifest written anew, each record once.
  void Finish();

  void DirectoryMade(const host::DosPlace& place) override;
  void FileCreated(const host::DosPlace& place, bool replaced) override;
  void FileWritten(const host::DosPlace& place, host::MediumFile& file) override;
  void FileDeleted(const host::DosPlace& place) override;

  [[nodiscard]] bool begun() const { return begun_; }
  // The manifest as it stands.
  [[nodiscard]] Manifest Current() const;
  // The files the installation has on the disks now, and their bytes.
  [[nodiscard]] std::size_t Files() const;
  [[nodiscard]] std::uint64_t Bytes() const;
  // The host folder of the target directory.
  [[nodiscard]] std::filesystem::path TargetFolder() const;

 private:
  static ManifestRecord RecordOf(ManifestRecord::Kind kind, const host::DosPlace& place);
  ManifestRecord* Find(const ManifestRecord& record);
  ManifestRecord& Add(ManifestRecord record);
  // The whole manifest, once the target directory is there; true when written.
  bool SaveWhole();
  // One step: appended when the manifest is in place, else all of it.
  void Save(const std::string& line);

  host::HostDos& dos_;
  Manifest manifest_;  // all but the records, which are kept here:
  // in the order they were made, found by RecordKey at once however many
  std::list<ManifestRecord> records_;
  std::map<std::string, std::list<ManifestRecord>::iterator> index_;
  bool begun_ = false;
  bool inPlace_ = false;  // the whole manifest is in the target directory
  Tell tell_;
};

// The size and CRC-32 of a file's contents.
struct FileSum {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  bool ok = true;  // false when the file could not be read to its end
};
FileSum SumOf(host::MediumFile& file);

}  // namespace fi::unattended
