#pragma once
// What the host knows at a disk prompt that the DOS screen cannot say: the
// installer asks for disk n and then looks for a name on the disk in the
// drive; when that disk does not hold it, which disk of the set does (the
// set given in the wrong order), or that none does (a disk missing, or one
// given twice). Said in English, for stderr, the log and a headless run's
// ending; the prompt itself stays as DOS showed it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/drive_set.hpp"
#include "host/medium.hpp"

namespace fi::host {

// A name the installer looked for on a drive and did not find: a file
// (OPEN) or a find pattern (a copy's wildcard) in a directory.
struct Sought {
  MediumPath directory;
  std::string pattern;  // upper case, code page 437
};

// The disks of the set (0 = the first) that hold the name.
std::vector<std::size_t> DisksHolding(const DriveSet& set, const Sought& sought);

// The help for a prompt for disk `asked` (its character) of drive `drive`
// (0 = A), with the disk the host has put in: empty when that disk holds
// the name.
std::string PromptHelp(const DriveSet& set, std::uint8_t drive, char asked, const Sought& sought);

// At start-up: when the first disk of the set lacks the name and another
// disk holds it, what to say (the disk to give first).
std::optional<std::string> WrongFirstDisk(const DriveSet& set, std::uint8_t drive, const Sought& sought);

// "disk 2 of 3 (disk3.img)".
std::string DiskOfSet(const DriveSet& set, std::size_t disk);

}  // namespace fi::host
