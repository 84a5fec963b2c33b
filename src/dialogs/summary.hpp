#pragma once
// The overview of every choice before anything is written, and the
// question whether it is all correct.
#include <cstddef>

#include "script/context.hpp"

namespace fi::dialogs {

// The interior has 68 columns; a name behind its 14-character label at
// column 2 has room for 53 before it would run into the next row.
inline constexpr std::size_t kSummaryNameMax = 53;

// True when the user answers JA to "Alle Eingaben korrekt?".
bool ShowSummary(script::Context& context);

}  // namespace fi::dialogs
