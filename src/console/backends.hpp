#pragma once
// Which backend a run gets: the terminal or none, with a key script and the
// snapshot file put in front of it. The console itself knows only the
// Backend interface; this file is the one place that names the kinds.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"

namespace fi::console {

// How the driver wants the console: from --headless, --no-delay, --keys /
// --keys-file and --snapshots.
struct ConsoleOptions {
  bool headless = false;  // implies noDelay
  bool noDelay = false;
  std::vector<Key> keys;     // read before the terminal (headless: the only keys)
  std::string snapshotPath;  // empty: no snapshots
  // --answers: the dialogs give their answers as keys, and every other key
  // read is the default of the dialog on the screen.
  bool answered = false;
};

// The backend the options ask for, with the key script and the snapshot file
// put in front of it. Null when it cannot be had (a terminal smaller than
// 80×25, no terminal, a snapshot file that cannot be created); the reason has
// then been written to err, before anything was drawn.
std::unique_ptr<Backend> MakeBackend(const ConsoleOptions& options, std::ostream& err);
}  // namespace fi::console
