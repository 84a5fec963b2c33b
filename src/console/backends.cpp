/*
 * Builds the backend of a run from the inside out: the headless or terminal one first, then a
 * ScriptedBackend around it where needed. The snapshot file is opened first, so a failure there
 * leaves the terminal untouched.
 */
#include "console/backends.hpp"

#include <ostream>

#include "console/headless_backend.hpp"
#include "console/key_script.hpp"
#include "console/terminal_backend.hpp"

namespace fi::console {

std::unique_ptr<Backend> MakeBackend(const ConsoleOptions& options, std::ostream& err) {
  SnapshotFile snapshots;
  if (!options.snapshotPath.empty() && !snapshots.Open(options.snapshotPath)) {
    err << "floppy-install: cannot create the snapshot file " << options.snapshotPath << "\n";
    return nullptr;
  }
  std::unique_ptr<Backend> inner;
  if (options.headless) {
    inner = std::make_unique<HeadlessBackend>();
  } else {
    std::string problem;
    inner = TerminalBackend::Open(options.noDelay, problem);
    if (!inner) {
      err << "floppy-install: " << problem << "\n";
      return nullptr;
    }
  }
  // An answered run needs the wrapper even without keys, because Backend::Answer does nothing by
  // default.
  if (options.keys.empty() && !snapshots.IsOpen() && !options.answered) return inner;
  return std::make_unique<ScriptedBackend>(std::move(inner), options.keys, std::move(snapshots),
                                           options.headless, options.answered);
}
}  // namespace fi::console
