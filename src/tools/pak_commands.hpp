#pragma once
// floppy-pak's own commands over the archive reader of unpack. main only
// hands over the words of its command line.
#include <iosfwd>

#include "tools/commands.hpp"

namespace fi::tools {

// The whole command line after the program name. `terminal` says whether
// stderr is a terminal, which switches the progress display on.
int RunFloppyPak(const Args& args, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace fi::tools
