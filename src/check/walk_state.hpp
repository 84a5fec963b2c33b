#pragma once
// What the DISK: lines leave behind along one walk: the folders below the
// target directory, the current one and those made so far, unknown once a
// program has run (it may make any) or the current folder has left the
// target directory; and the disk in the source drive, the first at the
// start, then the one the installer last asked for.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/paths.hpp"

namespace fi::check {

struct WalkState {
  bool known = true;
  std::vector<std::string> current;
  std::set<std::vector<std::string>> made{{}};
  std::optional<std::size_t> disk = 0;  // 0 the first; unknown in the both-ways walk
  // The files written on the target drive, by folder and name
  // ("SPIEL\A.TXT", "?\A.TXT" where the folder is not known), with their
  // sizes: a name written again replaces its file.
  std::map<std::string, std::uint64_t> written;
};

// A file written into the current folder (its name may have folders of its
// own, as an archive member's "SUB/X.DAT").
void Write(WalkState& state, std::string_view name, std::uint64_t size);
// The files a D line deletes in the current folder.
void Delete(WalkState& state, std::string_view pattern);

enum class Place { kInside, kUnknown, kNoDosName };

// A DOS path as seen from the current folder; kUnknown where it leaves the
// target directory, whose place the checker does not know.
std::pair<Place, std::vector<std::string>> Locate(const WalkState& state, const dos::Path& path);

// A folder below the target directory as DOS writes it; "\" for the target
// directory itself.
std::string FolderText(const std::vector<std::string>& folder);

}  // namespace fi::check
