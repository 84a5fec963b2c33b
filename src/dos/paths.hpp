#pragma once
// DOS paths as pure functions: how a path given to INT 21h splits into drive
// and components, how DOS resolves it against a drive's current directory,
// how it is written out again, and how find-first patterns match. Everything
// here is code page 437 bytes except the host names, which are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host_names.hpp"
#include "dos/names.hpp"
#include "dos/upper_case.hpp"

namespace fi::dos {

// A DOS path taken apart: "C:..\SPIELE\" is drive C, not from the root, the
// components ".." and "SPIELE", and a trailing separator. Components are
// spelled as given (case kept, since the installer's new files get the name
// as it spells it) until the path is resolved.
struct Path {
  std::optional<std::uint8_t> drive;    // 0 = A; none: the current drive
  bool absolute = false;                // from the root of its drive
  std::vector<std::string> components;  // "A\\B" has two: DOS reads it as "A\B"
  bool trailingSeparator = false;       // "C:\GAMES\" names a directory, not a file

  // As DOS's file services read a path: "\" and "/" separate, "X:" in
  // front names the drive (a letter in either case). nullopt for a drive
  // that is no letter and for a NUL byte (DOS would end the path there, and
  // what follows would name something else). "C:\" names the root itself,
  // so it has no trailing separator.
  static std::optional<Path> Parse(std::string_view text);
  // As the installer's own path texts are read (the path dialog's, its name
  // test's, its manifest's): "\" alone separates, "/" and NUL are
  // characters like any other, and a non-letter before ":" belongs to the
  // first component.
  static Path ParseBackslashes(std::string_view text);

  // The directory from the root of a drive.
  static Path Root(std::uint8_t drive, std::vector<std::string> components = {});

  // The last component, "" when the path ends in a separator or has none:
  // the name a file operation acts on, or a find-first pattern.
  [[nodiscard]] std::string_view Name() const;
  // What is left without Name(), as a directory: "A:\SRC\*.*" is in
  // "A:\SRC\", "A:*.*" in "A:", "X.TXT" in "".
  [[nodiscard]] Path Directory() const;
  // name below this path ("\SPIELE" and "*.*" give "\SPIELE\*.*").
  [[nodiscard]] Path Join(std::string_view name) const;

  // As DOS resolves the path when currentDirectory is the current directory
  // of its drive (a path from the root ignores it): from the root, "."
  // dropped, ".." up one, and every name as DOS stores it (8.3, cut as DOS
  // cuts it, case kept). nullopt when a name is no valid DOS name (wildcards
  // included) and for ".." at the root: DOS's "path not found", so no path
  // leads above its drive.
  [[nodiscard]] std::optional<Path> Resolved(const std::vector<std::string>& currentDirectory) const;
  // As the installer's own name test resolves it: "." dropped and ".."
  // up one but never above the root, names left as they are.
  [[nodiscard]] Path Folded(const std::vector<std::string>& currentDirectory) const;

  // The path written out with "\": "C:\SPIELE\", "A:", "..\X", "\" for the
  // root. A trailing separator is written only after a component.
  [[nodiscard]] std::string Text() const;

  // The same place as DOS compares names: drive, root and components, each
  // in DOS's upper case.
  [[nodiscard]] bool SameAs(const Path& other) const;

  friend bool operator==(const Path&, const Path&) = default;
};

// The name rules and the upper case of DOS itself, which the host layer
// applies to every name it stores or looks up.
using dos::CanonicalDosName;
using dos::IsDeviceName;
using dos::IsValid83;
using dos::UpperDos;
using dos::UpperDosChar;

namespace detail {
template <class CurrentDirectoryOf>
std::optional<Path> ResolvedOnDrive(const Path& path, std::uint8_t currentDrive,
                                    CurrentDirectoryOf&& currentDirectoryOf) {
  const std::uint8_t drive = path.drive.value_or(currentDrive);
  auto resolved = path.Resolved(path.absolute ? std::vector<std::string>{} : currentDirectoryOf(drive));
  if (resolved) resolved->drive = drive;
  return resolved;
}
}  // namespace detail

// A path given to INT 21h resolved against the current drive and the
// current directories: the result has its drive. currentDirectoryOf gives
// the components of a drive's current directory.
template <class CurrentDirectoryOf>
std::optional<Path> ParseDosPath(std::string_view text, std::uint8_t currentDrive,
                                 CurrentDirectoryOf&& currentDirectoryOf) {
  const auto path = Path::Parse(text);
  if (!path) return std::nullopt;
  return detail::ResolvedOnDrive(*path, currentDrive, currentDirectoryOf);
}

// A find-first argument: the directory resolved as a path, the last
// component kept apart as the pattern ("" when the path ends in ""), since
// "*" and "?" are no name characters.
struct DosPattern {
  Path directory;
  std::string pattern;
};
template <class CurrentDirectoryOf>
std::optional<DosPattern> ParseDosPattern(std::string_view text, std::uint8_t currentDrive,
                                          CurrentDirectoryOf&& currentDirectoryOf) {
  const auto path = Path::Parse(text);
  if (!path) return std::nullopt;
  auto directory = detail::ResolvedOnDrive(path->Directory(), currentDrive, currentDirectoryOf);
  if (!directory) return std::nullopt;
  directory->trailingSeparator = false;
  return DosPattern{std::move(*directory), std::string(path->Name())};
}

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

}  // namespace fi::dos
