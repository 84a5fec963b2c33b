#pragma once
// The installer's calls for drives and directories, by drive letter: which
// drives there are, the current directory as the dialogs show it, selecting
// a drive and changing directory. The path dialog, the driver and the DISK:
// interpreter share them.
#include <cstdint>
#include <string>

namespace fi::host {

class Dos;

// DriveCount: the letters from A: up to the last one that can be selected
// without a gap from C: on (A:, B:, C:, E: gives 3). The current drive is the
// same afterwards.
std::int16_t CountDrives(Dos& dos);

// "\" + the drive's current directory, "\" alone at the root and for a drive
// that does not exist. No trailing backslash except for the root.
std::string CurrentDir(const Dos& dos, char drive);

// Makes the drive current; a drive that does not exist changes nothing.
void SelectDrive(Dos& dos, char drive);

// False only when DOS reports error 3 (path not found): every other outcome
// counts as success, as the callers expect.
bool ChangeDir(Dos& dos, const std::string& path);

}  // namespace fi::host
