#include "dialogs/configuration.hpp"

#include <array>

#include "dialogs/option_menu.hpp"
#include "dialogs/path_dialog.hpp"
#include "dialogs/summary.hpp"

namespace fi::dialogs {

void RunConfiguration(actions::Context& context) {
  struct Menu {
    const char* label;
    script::OptionKind kind;
  };
  constexpr std::array<Menu, script::kOptionKinds> kMenus = {{
      {"GR:", script::GR},
      {"SND:", script::SND},
      {"KEY:", script::KEY},
      {"JOY:", script::JOY},
      {"MOUSE:", script::MOUSE},
      {"XMEM:", script::XMEM},
  }};
  script::RunState& run = context.run;
  do {
    run.shownMenuCount = 0;
    for (const Menu& menu : kMenus) {
      auto& selection = run.selection[static_cast<std::size_t>(menu.kind)];
      selection = OptionMenu(context, menu.label, selection, menu.kind);
    }
    PathDialog(context);
  } while (!ShowSummary(context));
}

}  // namespace fi::dialogs
