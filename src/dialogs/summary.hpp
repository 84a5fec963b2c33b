#pragma once
// The overview of every choice before anything is written, and the
// question whether it is all correct.
#include <cstddef>

#include "script/context.hpp"
#include "script/menu_section.hpp"

namespace fi::dialogs {

using script::kSummaryNameMax;

// True when the user answers JA to "Alle Eingaben korrekt?".
bool ShowSummary(script::Context& context);

}  // namespace fi::dialogs
