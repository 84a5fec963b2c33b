#pragma once
// floppy-pak's command line: one table of options, one of commands, and the
// dispatch between them. main only hands over the words.
#include <iosfwd>
#include <string>
#include <vector>

namespace fi::tools {

using Args = std::vector<std::string>;

// The whole command line after the program name. `terminal` says whether
// stderr is a terminal, which switches the progress display on.
int RunFloppyPak(const Args& args, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace fi::tools
