#pragma once
// What every dialog and installation step is handed: the DOS services, the
// screen and the run's state. The driver owns all three; steps only borrow
// them.
#include "script/run_state.hpp"

namespace fi::host {
class Dos;
}
namespace fi::ui {
class Screen;
}
namespace fi::unpack {
struct IoBuffers;
}

namespace fi::script {

struct Context {
  host::Dos& dos;
  ui::Screen& screen;
  RunState& run;
  // The two extraction buffers taken at start-up by AllocateIoBuffers and
  // kept for the run; archives cannot be unpacked without them.
  const unpack::IoBuffers* ioBuffers = nullptr;
};

}  // namespace fi::script
