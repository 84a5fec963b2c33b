#pragma once
// The file as a whole: its form (code page 437 with CR LF, as DOS keeps it)
// and what the loader does to its bytes before any section is read.
#include <string>
#include <string_view>

#include "check/checked_script.hpp"
#include "check/findings.hpp"

namespace fi::check {

// A UTF-8 file or one with LF line ends is one mistake, which the installer
// meets on every line: it is said once, as the leading finding, and the
// bytes come back as encode-script makes them, so what else is wrong still
// shows. Any other file comes back as it is.
std::string ReadableText(std::string_view bytes, FindingList& findings);

// The line at which the script lines exhaust the installer's heap, which
// ends it before anything is shown.
void CheckHeap(const CheckedScript& checked, FindingList& findings);

// Ctrl-Z, stray line feeds, the title and the directory name, lines cut.
void CheckFileText(const CheckedScript& checked, FindingList& findings);

}  // namespace fi::check
