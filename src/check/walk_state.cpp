/*
 * Keeps track of the folders and files one walk leaves on the target drive. Locate resolves a path
 * against the current folder without changing the state. Write and Delete update the map of
 * written files, and both build its keys from FolderKey, so their folder prefixes agree.
 */
#include "check/walk_state.hpp"

#include "dos/names.hpp"
#include "dos/upper_case.hpp"

namespace fi::check {

std::pair<Place, std::vector<std::string>> Locate(const WalkState& state, const dos::Path& path) {
  if (!state.known || path.drive || path.absolute) return {Place::kUnknown, {}};
  std::vector<std::string> folder = state.current;
  for (const auto& part : path.components) {
    if (part == ".") continue;
    if (part == "..") {
      // A step above the target directory leads to a place the walk cannot name.
      if (folder.empty()) return {Place::kUnknown, {}};
      folder.pop_back();
      continue;
    }
    const auto name = dos::CanonicalDosName(part);
    if (!name) return {Place::kNoDosName, {}};
    folder.push_back(dos::UpperDos(*name));
  }
  return {Place::kInside, folder};
}

namespace {

std::string FolderKey(const WalkState& state) { return state.known ? FolderText(state.current) : "?"; }

}  // namespace

void Write(WalkState& state, std::string_view name, std::uint64_t size) {
  std::string place = FolderKey(state);
  place += '\\';
  for (const char c : name) place += c == '/' ? '\\' : c;
  state.written[dos::UpperDos(place)] = size;
}

void Delete(WalkState& state, std::string_view pattern) {
  if (pattern.find_first_of("\\/:") != std::string_view::npos) return;
  // For the target directory itself FolderText gives "\", so its keys start with two backslashes.
  // The backslash at the end keeps SPIEL from matching SPIEL2.
  const std::string folder = dos::UpperDos(FolderKey(state)) + "\\";
  for (auto it = state.written.lower_bound(folder);
       it != state.written.end() && it->first.starts_with(folder);) {
    const std::string_view name = std::string_view(it->first).substr(folder.size());
    // Files in deeper folders share the prefix but stay.
    if (name.find('\\') == std::string_view::npos && dos::MatchesFindPattern(dos::UpperDos(pattern), name)) {
      it = state.written.erase(it);
    } else {
      ++it;
    }
  }
}

std::string FolderText(const std::vector<std::string>& folder) {
  std::string text;
  for (const auto& part : folder) text += (text.empty() ? "" : "\\") + part;
  return text.empty() ? "\\" : text;
}

}  // namespace fi::check
