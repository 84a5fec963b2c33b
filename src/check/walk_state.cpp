#include "check/walk_state.hpp"

#include "dos/names.hpp"
#include "dos/upper_case.hpp"

namespace fi::check {

std::pair<Place, std::vector<std::string>> Locate(const WalkState& state, const dos::SplitPath& path) {
  if (!state.known || path.drive || path.absolute) return {Place::kUnknown, {}};
  std::vector<std::string> folder = state.current;
  for (const auto& part : path.parts) {
    if (part == ".") continue;
    if (part == "..") {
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

std::string FolderText(const std::vector<std::string>& folder) {
  std::string text;
  for (const auto& part : folder) text += (text.empty() ? "" : "\\") + part;
  return text.empty() ? "\\" : text;
}

}  // namespace fi::check
