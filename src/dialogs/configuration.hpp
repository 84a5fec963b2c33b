#pragma once
// The configuration stage of a run: the six option menus and the path
// dialog, repeated with the earlier choices preselected until the user
// confirms the summary.
#include "script/context.hpp"

namespace fi::dialogs {

void RunConfiguration(script::Context& context);

}  // namespace fi::dialogs
