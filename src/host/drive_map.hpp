#pragma once
// Which disks stand for which drive letters.
//
// A letter may be given several media (host folders, or floppy images): the
// disks of a set, of which the drive holds one at a time, the first at
// start-up (drive_set.hpp puts in the others). A letter without media does
// not exist. A medium that is missing while the program runs is a drive
// without a disk in it: using the drive raises critical error 2 until it is
// there again.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fi::host {

struct DriveMedia {
  std::vector<std::filesystem::path> media;
  // The per-user C: is made when it is first used, not when it is mapped.
  bool createOnUse = false;
};

struct DriveMap {
  std::array<DriveMedia, 26> drives;  // 0 = A

  [[nodiscard]] bool Exists(std::uint8_t drive) const { return drive < 26 && !drives[drive].media.empty(); }
  // Another medium for the letter (the next disk of its set).
  void Add(std::uint8_t drive, std::filesystem::path medium) {
    drives[drive].media.push_back(std::move(medium));
  }
};

// "L=MEDIUM" of --drive: the drive (0 = A) and the folder or image, made
// absolute.
struct DriveOption {
  std::uint8_t drive = 0;
  std::filesystem::path medium;
};
std::optional<DriveOption> ParseDriveOption(std::string_view text);

// Where the start-up finds itself: the drive map, the current drive and the
// current directories (DOS components, upper case) per drive.
struct DriveSetup {
  DriveMap map;
  std::uint8_t currentDrive = 0;
  std::array<std::vector<std::string>, 26> currentDirectories;
};

// The per-user folder of C: $XDG_DATA_HOME/floppy-install/C, else
// ~/.local/share/floppy-install/C. getEnv returns nullopt for an unset name.
// nullopt when neither variable gives an absolute folder.
std::optional<std::filesystem::path> DefaultDriveC(
    const std::function<std::optional<std::string>(const char*)>& getEnv);

// The drives of a run from its --drive options:
// - the options in order, a letter given again adding a disk to its set;
// - C: is the per-user folder unless an option maps it;
// - when the first folder of a drive's set (the disk in the drive at
//   start-up) contains hostCurrentFolder, that drive is current and its
//   current directory is the rest of the path (the innermost such folder
//   wins; a rest that DOS cannot spell as 8.3 names does not count);
// - otherwise, when A: is free, the host's current folder is the root of A:
//   and A: is current (with no options at all this is the whole setup);
// - otherwise A: is current, at its root.
// The start-up check of the media: each is a folder that can be read or a
// file that is a floppy disk image. nullopt when all are; otherwise, for the
// first that is not, a message that names its drive and path, what is wrong
// and what was expected. The per-user C: is made when first used and not
// checked.
std::optional<std::string> CheckDriveMedia(const DriveMap& map);

DriveSetup BuildDefaultDriveConfig(const std::vector<DriveOption>& options,
                                   const std::filesystem::path& hostCurrentFolder,
                                   const std::optional<std::filesystem::path>& driveC);

}  // namespace fi::host
