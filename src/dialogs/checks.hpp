#pragma once
// The checks driven by the DFREE: and MFREE: sections: room on the target
// drive before the path dialog lets the user go on, and free memory before
// anything is installed.
#include <cstdint>

#include "script/context.hpp"

namespace fi::dialogs {

// Free bytes of a drive (function 36h). A drive DOS calls invalid has none.
std::int32_t FreeDiskSpace(host::Dos& dos, char drive);

// True when the target drive has more free bytes than DFREE: asks for;
// otherwise the " ZURÜCK " box and false.
bool CheckDiskSpace(script::Context& context);

// Returns when MFREE: (in KB) asks for no more than FreeMemory, or when the
// user goes on in spite of the warning; NEIN shows how to free memory and
// ends the run with exit code 1. An answered run gives the warning the keys
// of its answer.
void CheckMemory(script::Context& context);

}  // namespace fi::dialogs
