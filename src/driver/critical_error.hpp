#pragma once
// The installer's own critical-error handler: DOS calls it from inside a
// failing disk operation, whatever is on the screen. It explains the error in
// a message box and either has DOS retry the operation or ends the run.
#include "host/dos.hpp"
#include "ui/screen.hpp"

namespace fi::driver {

// What the user may do about an error code.
enum class CriticalAction : int { kNone = 0, kRetryOnly = 1, kEndOnly = -2, kChoose = -1 };

struct CriticalErrorEntry {
  const char* message;  // code page 437, "|" between lines
  CriticalAction action;
};

// The entry for a DOS error code 0..12; larger codes (sharing and lock
// violations, an invalid disk change) are treated as fatal.
CriticalErrorEntry CriticalErrorFor(int code);

// Shows the box and answers retry, or ends the run through the screen's
// orderly end (exit code 1). Never answers ignore or fail.
host::CriticalAnswer CriticalErrorHandler(ui::Screen& screen, const host::CriticalError& error);

}  // namespace fi::driver
