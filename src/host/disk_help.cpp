/*
 * Finds which disks of a set hold a sought name and phrases the result for the user. DisksHolding
 * does the search; PromptHelp and WrongFirstDisk both begin with its list and build their sentence
 * from it with the small formatters in the unnamed namespace. Disk indexes count from 0 internally
 * and get 1 added where they are printed. An empty string or nullopt means there is nothing to
 * say.
 */
#include "host/disk_help.hpp"

#include <filesystem>

#include "dos/cp437.hpp"
#include "dos/paths.hpp"

namespace fi::host {

namespace {

// A disk as a person names it: its file or folder's own name
// ("disk3.img", "set.zip:Disk 3.img"), not the whole path.
std::string Named(const DriveSet& set, std::size_t disk) {
  // Normalising turns "disks/d1/." into "disks/d1/", whose filename is empty; the parent's
  // filename then gives "d1".
  const std::filesystem::path p = std::filesystem::path(set.Label(disk)).lexically_normal();
  return p.has_filename() ? p.filename().string() : p.parent_path().filename().string();
}

std::string Drive(std::uint8_t drive) { return std::string(1, static_cast<char>('A' + drive)) + ":"; }

// "disk 3 (disk2.img)", "disks 1 (a.img) and 3 (c.img)".
std::string Disks(const DriveSet& set, const std::vector<std::size_t>& disks) {
  std::string text = disks.size() == 1 ? "disk " : "disks ";
  for (std::size_t i = 0; i < disks.size(); ++i) {
    // The last of several gets " and ", earlier ones a comma: indexes 0, 1 and 2 read "disks 1
    // (..), 2 (..) and 3 (..)".
    if (i > 0) text += i + 1 == disks.size() ? " and " : ", ";
    text += std::to_string(disks[i] + 1) + " (" + Named(set, disks[i]) + ")";
  }
  return text;
}

// A label given for two disks of the set: the same disk twice.
std::optional<std::string> Doubled(const DriveSet& set) {
  for (std::size_t i = 0; i < set.size(); ++i) {
    for (std::size_t j = i + 1; j < set.size(); ++j) {
      std::error_code ec;
      // Equal labels count even if they are no host path. The error_code overload returns false
      // for a path that cannot be examined, where the other would throw.
      if (set.Label(i) == set.Label(j) || std::filesystem::equivalent(set.Label(i), set.Label(j), ec))
        return Named(set, i);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string DiskOfSet(const DriveSet& set, std::size_t disk) {
  return "disk " + std::to_string(disk + 1) + " of " + std::to_string(set.size()) + " (" + Named(set, disk) +
         ")";
}

std::vector<std::size_t> DisksHolding(const DriveSet& set, const Sought& sought) {
  std::vector<std::size_t> holding;
  for (std::size_t k = 0; k < set.size(); ++k) {
    Medium& disk = set.Disk(k);
    // A disk that is absent or cannot be listed counts as not holding the name, and the search
    // goes on.
    if (!disk.Present().ok()) continue;
    const auto listed = disk.List(sought.directory);
    if (!listed.ok()) continue;
    for (const auto& entry : listed.value) {
      if (!entry.directory() && dos::MatchesFindPattern(sought.pattern, entry.name)) {
        holding.push_back(k);
        // One match is enough; stopping here keeps each index in the list once, in ascending
        // order.
        break;
      }
    }
  }
  return holding;
}

std::string PromptHelp(const DriveSet& set, std::uint8_t drive, char asked, const Sought& sought) {
  if (set.empty()) return {};
  const auto holding = DisksHolding(set, sought);
  const std::size_t in = set.inserted();
  if (std::find(holding.begin(), holding.end(), in) != holding.end()) return {};
  const std::string name = cp437::ToUtf8(sought.pattern);
  std::string help = DiskOfSet(set, in) + " is in drive " + Drive(drive);
  if (!DiskOfCharacter(asked, set.size())) {
    help += " (the installer asks for disk " + std::string(1, asked) + " of a set of " +
            std::to_string(set.size()) + ")";
  }
  if (!holding.empty())
    return help + "; " + name + " is on " + Disks(set, holding) + ": the set is in the wrong order?";
  // No disk holds the name from here on. A disk given twice is the more precise explanation, so it
  // is tried before the plain missing disk.
  help += "; " + name + " is on no disk of the set";
  if (const auto twice = Doubled(set)) return help + ": " + *twice + " is given twice, a disk is missing?";
  return help + ": a disk is missing? (give every disk with --drive " + Drive(drive).substr(0, 1) +
         "=PATH, in the order of the disks)";
}

std::optional<std::string> WrongFirstDisk(const DriveSet& set, std::uint8_t drive, const Sought& sought) {
  if (set.size() < 2) return std::nullopt;
  const auto holding = DisksHolding(set, sought);
  // The list ascends, so a front of 0 means the first disk has the name.
  if (holding.empty() || holding.front() == 0) return std::nullopt;
  const std::string name = cp437::ToUtf8(sought.pattern);
  return "the first disk of drive " + Drive(drive) + " (" + Named(set, 0) + ") has no " + name + ", " +
         Disks(set, {holding.front()}) + " has it: give " + Named(set, holding.front()) +
         " first (the first --drive " + Drive(drive).substr(0, 1) + "= is the disk in the drive at start-up)";
}

}  // namespace fi::host
