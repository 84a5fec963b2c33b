#pragma once
// The six hardware menus: a section of INSTALL.CFG shown as a vertical menu
// with a highlight bar, a help window per entry on F1, and the number of the
// entry confirmed with RETURN.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "script/context.hpp"
#include "script/run_state.hpp"

namespace fi::dialogs {

// The menu's status line; 18h and 19h show as the up and down arrows.
std::string MenuStatusText();

// The keys that take the highlight from entry `highlighted` down to entry
// `answer` of a menu of `count` entries and confirm it.
std::vector<console::Key> MenuAnswerKeys(int highlighted, int answer, int count);

// OptionMenu: the number of the entry confirmed with RETURN, or -1 for a
// section without body lines (nothing is drawn then). A confirmed menu
// stores its entry's name in run.optionName[kind] and counts
// run.shownMenuCount up. A missing label or a malformed section ends the
// run through AbortBadScript; ESC asks ConfirmCancel. An answered run
// gives the menu the keys of its answer.
std::int16_t OptionMenu(script::Context& context, std::string_view label, std::int16_t current,
                        script::OptionKind kind);

}  // namespace fi::dialogs
