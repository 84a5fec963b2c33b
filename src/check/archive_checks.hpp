#pragma once
// The archives the P lines name: found on the disks, every member decoded
// and tested once, and what the installer makes of each member's name in
// the folder a walk unpacks it into.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/disk_files.hpp"
#include "check/findings.hpp"
#include "check/walk_state.hpp"
#include "host/medium.hpp"
#include "unpack/pak_key.hpp"
#include "unpack/status.hpp"

namespace fi::check {

// An archive a P line names, looked for on the disks and read once.
struct Archive {
  std::optional<DiskFiles::Found> where;  // none when no disk holds it
  std::string key;                        // "DISK:PATH", which disk and where on it
  std::optional<host::MediumStatus> unreadable;
  unpack::Status status = unpack::Status::kOk;
  std::vector<std::string> members;  // every name up to the end or the damage
  // The members decoded (all but those the reader refuses by name), with
  // the size each unpacks to.
  std::vector<std::pair<std::string, std::uint32_t>> decoded;
  std::string lastDecoded;
};

class Archives {
 public:
  Archives(DiskFiles& disks, const unpack::PakKey& key, FindingList& findings)
      : disks_(disks), key_(key), findings_(findings) {}

  // The archive of that DOS name (".PAK" completed) on the disk given, or
  // on the first disk that holds it; read on first asking.
  const Archive& Named(const std::string& dosName, std::optional<std::size_t> disk = std::nullopt);
  // An archive that cannot be read or is damaged, once per archive.
  void CheckReadable(std::size_t line, std::size_t column, const std::string& dosName,
                     const Archive& archive);
  // What the installer makes of each member unpacked where `state` is.
  void CheckMembers(std::size_t line, std::size_t column, const std::string& dosName, const Archive& archive,
                    const WalkState& state);
  // Whether a member of an archive read so far has that name.
  [[nodiscard]] bool HoldMember(std::string_view dosName) const;

 private:
  DiskFiles& disks_;
  const unpack::PakKey& key_;
  FindingList& findings_;
  std::map<std::pair<std::string, std::size_t>, Archive> archives_;
  std::set<std::string> damageReported_;
  std::vector<std::string> memberNames_;
};

}  // namespace fi::check
