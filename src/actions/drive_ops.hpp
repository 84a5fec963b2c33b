#pragma once
// The installer's directory making, told in the progress panel: one
// directory or a whole path; and the drive count kept in the run's state.
#include <cstdint>
#include <string>

#include "script/context.hpp"

namespace fi::console {
class Console;
}  // namespace fi::console
namespace fi::host {
class Dos;
}  // namespace fi::host

namespace fi::actions {

// Sets run.driveCount.
void CountDrives(script::Context& context);

// Makes the directory and writes "Erzeuge Verzeichnis " + name whether or not
// it was made (a directory that exists already is not told apart). One that
// is still not there afterwards ends the installation (exit code 1).
void MakeDirectory(script::Context& context, const std::string& name);

// Walks a path beginning with "\" from the root of the current drive, making
// every missing directory (each reported by MakeDirectory), and leaves the
// deepest one as the current directory.
void MakePath(script::Context& context, const std::string& path);

}  // namespace fi::actions
