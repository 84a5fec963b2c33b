#pragma once
// The DISK: section: the installation proper, run once from its first body
// line to its terminator.
#include "script/context.hpp"

namespace fi::actions {

// Every line whose condition holds is carried out: C CopyFiles, D
// DeleteFiles, E RunProgram, G the jump, M MakeDirectory, P UnpackArchive,
// W "Wechsle ins Verzeichnis " and ChangeDir. Ends the run as a malformed
// script (AbortBadScript) when the label is missing, a line is not a
// command, the walk runs off the end of the script, or a jump would make it
// go round for ever. Empty lines are passed over.
void RunDiskSection(script::Context& context);

}  // namespace fi::actions
