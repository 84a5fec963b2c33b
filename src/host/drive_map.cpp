/*
 * Turns the --drive options and the host's current folder into the drive map and the DOS position
 * a run starts from. Options are parsed one at a time, then BuildDefaultDriveConfig maps them,
 * adds the per-user C: if that letter is still free, and looks for the drive whose first medium
 * contains the host folder. CheckDriveMedia looks at the finished map separately, so building the
 * setup does not report a bad medium.
 */
#include "host/drive_map.hpp"

#include "dos/paths.hpp"
#include "host/media.hpp"

namespace fi::host {
namespace {

// Both sides of the containment test go through here, so a folder reached through a symbolic link
// still compares equal to its real path. weakly_canonical accepts a path whose tail does not
// exist; if it fails, the path is tidied by its text alone.
std::filesystem::path Normalised(const std::filesystem::path& p) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
  return ec ? std::filesystem::absolute(p).lexically_normal() : canonical;
}

// The components of inner below outer, if outer contains inner.
std::optional<std::vector<std::filesystem::path>> Below(const std::filesystem::path& outer,
                                                        const std::filesystem::path& inner) {
  auto o = outer.begin();
  auto i = inner.begin();
  std::vector<std::filesystem::path> rest;
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // the empty element a trailing separator leaves
    // Whole components are compared, not characters, so /r/disk1 does not contain /r/disk10.
    if (i == inner.end() || *o != *i) return std::nullopt;
  }
  for (; i != inner.end(); ++i) {
    if (!i->empty()) rest.push_back(*i);
  }
  return rest;
}

}  // namespace

std::optional<DriveOption> ParseDriveOption(std::string_view text) {
  // The shortest valid option has three characters, such as "C=x"; testing the length first also
  // keeps text[1] in range. "c=/tmp/x" gives drive 2.
  if (text.size() < 3 || text[1] != '=') return std::nullopt;
  const char letter = dos::UpperDosChar(text[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  DriveOption option;
  option.drive = static_cast<std::uint8_t>(letter - 'A');
  option.medium = std::filesystem::absolute(std::filesystem::path(std::string(text.substr(2))));
  return option;
}

std::optional<std::filesystem::path> DefaultDriveC(
    const std::function<std::optional<std::string>(const char*)>& getEnv) {
  // A relative XDG_DATA_HOME is invalid and to be ignored, says the base
  // directory convention.
  if (auto xdg = getEnv("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    return std::filesystem::path(*xdg) / "floppy-install" / "C";
  }
  if (auto home = getEnv("HOME"); home && !home->empty() && home->front() == '/') {
    return std::filesystem::path(*home) / ".local" / "share" / "floppy-install" / "C";
  }
  return std::nullopt;
}

DriveSetup BuildDefaultDriveConfig(const std::vector<DriveOption>& options,
                                   const std::filesystem::path& hostCurrentFolder,
                                   const std::optional<std::filesystem::path>& driveC) {
  DriveSetup setup;
  for (const auto& option : options) setup.map.Add(option.drive, option.medium);
  constexpr std::uint8_t kA = 0;
  constexpr std::uint8_t kC = 2;
  // The options are already in the map, so a C: given by the user wins. It also keeps createOnUse
  // false and is therefore checked like the other media.
  if (!setup.map.Exists(kC) && driveC) {
    setup.map.Add(kC, *driveC);
    setup.map.drives[kC].createOnUse = true;
  }

  const auto here = Normalised(hostCurrentFolder);
  std::optional<std::uint8_t> bestDrive;
  std::vector<std::string> bestRest;
  std::size_t bestDepth = 0;
  for (std::uint8_t d = 0; d < 26; ++d) {
    // Only the disk in the drive at start-up, the first of its set: the
    // current directory must be on it.
    if (setup.map.drives[d].media.empty()) continue;
    {
      const auto outer = Normalised(setup.map.drives[d].media.front());
      const auto rest = Below(outer, here);
      if (!rest) continue;
      std::vector<std::string> components;
      // One component without a DOS name rules out the whole drive, since the current directory
      // could not be written as a DOS path.
      bool spellable = true;
      for (const auto& part : *rest) {
        auto name = dos::DosNameOfHostName(part.string());
        if (!name) {
          spellable = false;
          break;
        }
        components.push_back(std::move(*name));
      }
      const auto depth = static_cast<std::size_t>(std::distance(outer.begin(), outer.end()));
      // More components in outer means a folder further in: /r counts 3 and /r/disk1 counts 4, so
      // for /r/disk1/games the second wins. The strict comparison leaves a tie with the lower
      // drive letter.
      if (spellable && (!bestDrive || depth > bestDepth)) {
        bestDrive = d;
        bestRest = std::move(components);
        bestDepth = depth;
      }
    }
  }
  if (bestDrive) {
    setup.currentDrive = *bestDrive;
    setup.currentDirectories[*bestDrive] = std::move(bestRest);
  } else if (!setup.map.Exists(kA)) {
    setup.map.Add(kA, here);
    setup.currentDrive = kA;
  } else {
    // A: is mapped but does not hold the host folder; its directory list stays empty, which is the
    // root.
    setup.currentDrive = kA;
  }
  return setup;
}

std::optional<std::string> CheckDriveMedia(const DriveMap& map) {
  for (std::size_t d = 0; d < map.drives.size(); ++d) {
    // The per-user C: is made when it is first used.
    if (map.drives[d].createOnUse) continue;
    for (const auto& medium : map.drives[d].media) {
      if (const auto why = WhyNoMedium(medium); !why.empty()) {
        return "--drive " + std::string(1, static_cast<char>('A' + d)) + "=" + medium.string() + ": " + why +
               " (expected a folder, a floppy disk image, a ZIP of images or a floppy drive)";
      }
    }
  }
  return std::nullopt;
}

}  // namespace fi::host
