#pragma once
// The six hardware menus: a section of INSTALL.CFG shown as a vertical menu
// with a highlight bar, a help window per entry on F1, and the number of the
// entry confirmed with RETURN.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "actions/context.hpp"
#include "script/run_state.hpp"

namespace fi::dialogs {

inline constexpr std::size_t kMenuLineMax = 80;
inline constexpr std::size_t kMaxMenuLines = 256;
inline constexpr std::size_t kMaxMenuEntries = 15;

enum class MenuStatus { kOk, kMissing, kMalformed };

// A menu section as read from the script: its title and its body lines, cut
// to 80 characters. kMalformed when the script ends before the title or
// the terminator, or when the body has more lines or entries than the
// menu's tables hold.
struct MenuSection {
  MenuStatus status = MenuStatus::kOk;
  std::string title;
  std::vector<std::string> lines;
  // EntryStart: the first body line of every entry, then the number of body
  // lines. Empty for an empty body.
  std::vector<std::int16_t> entryStart;

  [[nodiscard]] int EntryCount() const {
    return entryStart.empty() ? 0 : static_cast<int>(entryStart.size()) - 1;
  }
};

// Entry 0 begins at line 0; a "~" line that is not the last line starts the
// next entry on the line after it. So a trailing "~" adds no empty entry, and
// two "~" in a row make an entry named "~".
std::vector<std::int16_t> EntryStarts(const std::vector<std::string>& lines);

MenuSection ReadMenuSection(const script::Script& script, std::string_view label);

// The menu's status line; 18h and 19h show as the up and down arrows.
std::string MenuStatusText();

// OptionMenu: the number of the entry confirmed with RETURN, or -1 for a
// section without body lines (nothing is drawn then). A confirmed menu
// stores its entry's name in run.optionName[kind] and counts
// run.shownMenuCount up. A missing label or a malformed section ends the
// run through AbortBadScript; ESC asks ConfirmCancel.
std::int16_t OptionMenu(actions::Context& context, std::string_view label, std::int16_t current,
                        script::OptionKind kind);

}  // namespace fi::dialogs
