#pragma once
// DOS names and paths as pure functions: how a path given to INT 21h splits
// into drive and components, how find-first patterns match, and how host
// file names appear to DOS. Everything here is
// code page 437 bytes except the host names, which are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host_names.hpp"
#include "dos/names.hpp"
#include "dos/upper_case.hpp"

namespace fi::dos {

// A DOS path taken apart. Components are spelled as given (case kept, since
// the installer's new files get the name as it spells it); "." and ".." have
// already been resolved against the drive's current directory.
struct DosPath {
  std::uint8_t drive = 0;               // 0 = A
  std::vector<std::string> components;  // from the root down
  bool trailingSeparator = false;       // "C:\GAMES\" names a directory, not a file
};

// The name rules and the upper case of DOS itself, which the host layer
// applies to every name it stores or looks up.
using dos::CanonicalDosName;
using dos::IsDeviceName;
using dos::IsValid83;
using dos::UpperDos;
using dos::UpperDosChar;

// Splits path at "\" and "/" (DOS accepts both), takes the drive from "X:"
// or the current drive, starts from currentDirectory of that drive unless the
// path begins with a separator, and resolves "." and "..". nullopt when a
// component is no valid DOS name, and for ".." at the root (DOS's "path not
// found"), so no path leads above its drive. currentDirectoryOf gives the
// components of a drive's current directory.
template <class CurrentDirectoryOf>
std::optional<DosPath> ParseDosPath(std::string_view path, std::uint8_t currentDrive,
                                    CurrentDirectoryOf&& currentDirectoryOf);

// The same without the wildcard check on the last component: find-first
// patterns keep "*" and "?" there. The pattern is returned apart.
struct DosPattern {
  DosPath directory;
  std::string pattern;  // the last component as given, "" when the path ends in "\"
};

// Matching as the FCB search does it: the pattern's name and extension are
// each expanded to 8 and 3 characters ("*" fills the rest of its part with
// "?"), the candidate's parts are padded with blanks, and "?" matches any
// character including the padding. So "*.*" matches every name, "*" and "*."
// only names without an extension, "A?.B" also "A.B". Case-insensitive.
bool MatchesFindPattern(std::string_view pattern, std::string_view name);

// How host directory entries appear to DOS, and the host spelling of a name
// the installer creates: one mapping for both programs (dos/host_names.hpp).
using dos::DosNameOfHostName;
using dos::HostNameOfDosName;

// Splits a path into components and the drive without resolving anything.
struct SplitPath {
  std::optional<std::uint8_t> drive;
  bool absolute = false;
  std::vector<std::string> parts;
  bool trailingSeparator = false;
};
std::optional<SplitPath> SplitDosPath(std::string_view path);
// Applies parts to base: "." stays, ".." goes up. nullopt when a part is no
// valid DOS name (wildcards included) or a ".." would go above the root.
std::optional<std::vector<std::string>> ResolveParts(std::vector<std::string> base,
                                                     const std::vector<std::string>& parts);

template <class CurrentDirectoryOf>
std::optional<DosPath> ParseDosPath(std::string_view path, std::uint8_t currentDrive,
                                    CurrentDirectoryOf&& currentDirectoryOf) {
  auto split = SplitDosPath(path);
  if (!split) return std::nullopt;
  DosPath out;
  out.drive = split->drive.value_or(currentDrive);
  out.trailingSeparator = split->trailingSeparator;
  std::vector<std::string> base;
  if (!split->absolute) base = currentDirectoryOf(out.drive);
  auto resolved = ResolveParts(std::move(base), split->parts);
  if (!resolved) return std::nullopt;
  out.components = std::move(*resolved);
  return out;
}

// A find-first argument: the directory resolved as a path, the last
// component kept as the pattern.
template <class CurrentDirectoryOf>
std::optional<DosPattern> ParseDosPattern(std::string_view path, std::uint8_t currentDrive,
                                          CurrentDirectoryOf&& currentDirectoryOf) {
  auto split = SplitDosPath(path);
  if (!split) return std::nullopt;
  DosPattern out;
  if (!split->trailingSeparator && !split->parts.empty()) {
    out.pattern = split->parts.back();
    split->parts.pop_back();
  }
  out.directory.drive = split->drive.value_or(currentDrive);
  std::vector<std::string> base;
  if (!split->absolute) base = currentDirectoryOf(out.directory.drive);
  auto resolved = ResolveParts(std::move(base), split->parts);
  if (!resolved) return std::nullopt;
  out.directory.components = std::move(*resolved);
  return out;
}

}  // namespace fi::dos
