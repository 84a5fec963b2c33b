#pragma once
// What every installation step is handed: the DOS services, the screen and
// the run's state. The driver owns all three; steps only borrow them.
#include "script/run_state.hpp"

namespace fi::platform {
class Dos;
}
namespace fi::ui {
class Screen;
}

namespace fi::actions {

struct Context {
  platform::Dos& dos;
  ui::Screen& screen;
  script::RunState& run;
};

}  // namespace fi::actions
