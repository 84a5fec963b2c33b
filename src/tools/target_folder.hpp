#pragma once
// Where floppy-pak extract puts files: a host folder taken as the
// installer's current directory.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "dos/names.hpp"
#include "host/disk_media.hpp"
#include "host/folder_medium.hpp"
#include "unpack/pak_reader.hpp"

namespace fi::tools {

// The extract folder as the installer's current directory: a member's
// name is a DOS path from it ("/" a separator, as DOS takes it), resolved
// through the folder medium, so it lands where the installer's lands, never
// through a link and never on a FIFO or a device. A member goes onto the
// file its DOS name means (A.TXT on the host's a.txt, written over rather
// than beside it; of twins, the first in byte order), or else under its own
// host spelling: LONGFILENAME.TXT as LONGFILE.TXT, "\x8eRGER.TXT" as
// "ÄRGER.TXT".
class TargetFolder {
 public:
  explicit TargetFolder(std::filesystem::path folder) : shown_(std::move(folder)), medium_(shown_) {
    present_ = medium_.Present().ok();
  }
  using Place = host::FolderMedium::Place;
  using Standing = host::FolderMedium::Standing;

  // Where a member whose name passed NameRefusal goes; error 3 when a folder
  // on its way is not there for DOS.
  host::MediumResult<Place> PlaceOf(const std::string& member) {
    if (!present_) return {{}, host::MediumStatus::Critical(host::kCriticalNotReady)};
    return medium_.PlaceOf(*host::DiskPathOf(member));
  }
  // The host file a member would replace, if anything stands there.
  std::optional<std::string> Existing(const std::string& member) {
    if (NameRefusal(member)) return std::nullopt;
    const auto place = PlaceOf(member);
    if (!place.ok() || place.value.standing == Standing::kNothing) return std::nullopt;
    return ShownPath(member);
  }
  // The member's host path below the folder, as its place spells it.
  [[nodiscard]] std::string HostPath(const std::string& member) {
    return medium_.HostPath(*host::DiskPathOf(member)).lexically_relative(medium_.folder()).string();
  }
  // The host path as messages show it: below the folder as it was given.
  [[nodiscard]] std::string ShownPath(const std::string& member) {
    return (shown_ / HostPath(member)).string();
  }
  host::MediumResult<std::unique_ptr<host::FolderMedium::StagedFile>> Stage(const std::string& member,
                                                                            int& hostError) {
    return medium_.Stage(*host::DiskPathOf(member), &hostError);
  }

  // Why the installer stops at a member's name, if it does ("Datei Fehler"):
  // a name that leads out of its folder, a part DOS refuses, a device's name.
  static std::optional<std::string> NameRefusal(const std::string& name) {
    std::string why;
    const auto path = host::DiskPathOf(name);
    if (unpack::LeavesCurrentDirectory(name)) {
      why = "its name leads out of the target folder";
    } else if (!path) {
      why = "no DOS file name";
    } else if (name.ends_with('/')) {
      why = "the name of a folder, not of a file";
    } else if (std::any_of(path->begin(), path->end(), dos::IsDeviceName)) {
      why = "the name of a DOS device, never a file";
    } else {
      return std::nullopt;
    }
    return why + "; the installer stops at it with \"Datei Fehler\"";
  }

 private:
  std::filesystem::path shown_;
  host::FolderMedium medium_;
  bool present_ = false;
};

}  // namespace fi::tools
