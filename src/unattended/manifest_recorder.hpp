#pragma once
// Keeps the manifest of the installation that runs: HostDos tells it every
// directory made and file created, written or deleted (dos_events.hpp), and
// after each of them it puts the whole manifest anew into the target
// directory, at once (written beside it and renamed), so that a run that
// ends in any way, a crash included, leaves a manifest that is true.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_events.hpp"
#include "unattended/manifest.hpp"

namespace fi::platform {
class HostDos;
}

namespace fi::unattended {

class ManifestRecorder final : public platform::DosEvents {
 public:
  // What the host did, for the log: "made", "written", "deleted", the
  // place, and the size of a written file.
  using Tell =
      std::function<void(std::string_view what, const platform::DosPlace& place, std::uint64_t size)>;

  explicit ManifestRecorder(platform::HostDos& dos) : dos_(dos) {}
  ~ManifestRecorder() override;
  ManifestRecorder(const ManifestRecorder&) = delete;
  ManifestRecorder& operator=(const ManifestRecorder&) = delete;

  // The installation begins: where it goes, and the answers that make the
  // same choices. From here on HostDos tells this recorder what it makes.
  void Begin(std::uint8_t targetDrive, std::vector<std::string> target, std::vector<std::string> answers);
  void SetTell(Tell tell) { tell_ = std::move(tell); }

  void DirectoryMade(const platform::DosPlace& place) override;
  void FileCreated(const platform::DosPlace& place, bool replaced) override;
  void FileWritten(const platform::DosPlace& place, platform::MediumFile& file) override;
  void FileDeleted(const platform::DosPlace& place) override;

  [[nodiscard]] bool begun() const { return begun_; }
  [[nodiscard]] const Manifest& manifest() const { return manifest_; }
  // The files the installation has on the disks now, and their bytes.
  [[nodiscard]] std::size_t Files() const;
  [[nodiscard]] std::uint64_t Bytes() const;
  // The host folder of the target directory.
  [[nodiscard]] std::filesystem::path TargetFolder() const;

 private:
  ManifestRecord* Find(ManifestRecord::Kind kind, const platform::DosPlace& place);
  ManifestRecord& Add(ManifestRecord::Kind kind, const platform::DosPlace& place);
  void Save();

  platform::HostDos& dos_;
  Manifest manifest_;
  bool begun_ = false;
  Tell tell_;
};

// The size and CRC-32 of a file's contents.
struct FileSum {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  bool ok = true;  // false when the file could not be read to its end
};
FileSum SumOf(platform::MediumFile& file);

}  // namespace fi::unattended
