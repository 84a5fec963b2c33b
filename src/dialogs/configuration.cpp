/*
 * Asks for the options kind by kind, then the path, and keeps each choice in the run state, so a
 * summary that is not confirmed starts the next round from it.
 */
#include "dialogs/configuration.hpp"

#include "dialogs/option_menu.hpp"
#include "dialogs/path_dialog.hpp"
#include "dialogs/summary.hpp"

namespace fi::dialogs {

void RunConfiguration(script::Context& context) {
  script::RunState& run = context.run;
  do {
    // Each round counts from zero.
    run.shownMenuCount = 0;
    for (int kind = 0; kind < script::kOptionKinds; ++kind) {
      auto& selection = run.selection[static_cast<std::size_t>(kind)];
      selection = OptionMenu(context, script::kMenuLabels[static_cast<std::size_t>(kind)], selection,
                             static_cast<script::OptionKind>(kind));
    }
    PathDialog(context);
  } while (!ShowSummary(context));
}

}  // namespace fi::dialogs
