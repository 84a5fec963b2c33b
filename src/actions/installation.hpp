#pragma once
// The installation phase after the memory check, as the driver runs it once
// the summary has been confirmed.
#include "script/context.hpp"

namespace fi::actions {

// The progress panel (columns 3-76, rows 2-21, blue on light grey), source
// and target entered (the target path made where missing), the trailing
// backslash of SourcePath, the DISK: section, the start files and the
// closing message; then the panel closed and the screen wiped in light grey
// on black. context.ioBuffers must hold the buffers of AllocateIoBuffers.
// The caller cleans up and ends the run with exit code 0 afterwards.
void RunInstallation(script::Context& context);

}  // namespace fi::actions
