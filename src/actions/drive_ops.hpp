#pragma once
// The installer's dealings with drives and directories: counting the drives,
// the current drive and directory, and making one directory or a whole path.
// The path dialog, the driver and the DISK: interpreter share them.
#include <cstdint>
#include <string>

#include "actions/context.hpp"

namespace fi::platform {
class Console;
class Dos;
}  // namespace fi::platform

namespace fi::actions {

// DriveCount: the letters from A: up to the last one that can be selected
// without a gap from C: on (A:, B:, C:, E: gives 3). The current drive is the
// same afterwards.
std::int16_t CountDrives(platform::Dos& dos);
// Sets run.driveCount.
void CountDrives(Context& context);

// "\" + the drive's current directory, "\" alone at the root and for a drive
// that does not exist. No trailing backslash except for the root.
std::string CurrentDir(platform::Dos& dos, char drive);

// Makes the drive current; a drive that does not exist changes nothing.
void SelectDrive(platform::Dos& dos, char drive);

// False only when DOS reports error 3 (path not found): every other outcome
// counts as success, as the callers expect.
bool ChangeDir(platform::Dos& dos, const std::string& path);

// Makes the directory and writes "Erzeuge Verzeichnis " + name whether or not
// it was made (a directory that exists already is not told apart).
void MakeDirectory(platform::Dos& dos, platform::Console& console, const std::string& name);
void MakeDirectory(Context& context, const std::string& name);

// Walks a path beginning with "\" from the root of the current drive, making
// every missing directory (each reported by MakeDirectory), and leaves the
// deepest one as the current directory.
void MakePath(platform::Dos& dos, platform::Console& console, const std::string& path);
void MakePath(Context& context, const std::string& path);

}  // namespace fi::actions
