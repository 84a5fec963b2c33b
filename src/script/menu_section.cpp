#include "script/menu_section.hpp"

namespace fi::script {

std::vector<std::int16_t> EntryStarts(const std::vector<std::string>& lines) {
  std::vector<std::int16_t> starts;
  if (lines.empty()) return starts;
  starts.push_back(0);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (lines[k - 1] == "~") starts.push_back(static_cast<std::int16_t>(k));
  }
  starts.push_back(static_cast<std::int16_t>(lines.size()));
  return starts;
}

MenuSection ReadMenuSection(const Script& script, std::string_view label) {
  MenuSection menu;
  const auto at = FindSection(script, label);
  if (!at) {
    menu.status = MenuStatus::kMissing;
    return menu;
  }
  menu.labelIndex = *at;
  std::size_t k = *at + 1;
  if (k >= script.lines.size()) {
    menu.status = MenuStatus::kMalformed;
    menu.fault = MenuSection::Fault::kNoTitle;
    return menu;
  }
  menu.title = script.lines[k++];
  for (;; ++k) {
    // A section that runs off the end of the script was cut short: what it
    // would have held is not known, so it is not shown as a menu.
    if (k >= script.lines.size()) {
      menu.status = MenuStatus::kMalformed;
      menu.fault = MenuSection::Fault::kNoTerminator;
      return menu;
    }
    const std::string& line = script.lines[k];
    if (IsSectionTerminator(line)) break;
    ++menu.bodyLines;
    if (menu.lines.size() < kMenuLinesKept) menu.lines.push_back(line.substr(0, kMenuLineMax));
  }
  menu.entryStart = EntryStarts(menu.lines);
  // MenuLines holds 256 lines; a longer body is refused rather than cut,
  // since cutting would drop entries the script author meant to offer.
  if (menu.bodyLines > kMaxMenuLines) {
    menu.status = MenuStatus::kMalformed;
    menu.fault = MenuSection::Fault::kTooManyLines;
  } else if (menu.EntryCount() > static_cast<int>(kMaxMenuEntries)) {
    menu.status = MenuStatus::kMalformed;
    menu.fault = MenuSection::Fault::kTooManyEntries;
  }
  return menu;
}

}  // namespace fi::script
