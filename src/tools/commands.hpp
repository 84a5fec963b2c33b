#pragma once
// The subcommands of floppy-pak. Each takes the words after its name and
// returns the exit code: 0 success, 1 a damaged archive or failed operation,
// 64 a usage error.
#include <iosfwd>
#include <string>
#include <vector>

namespace fi::tools {

using Args = std::vector<std::string>;

int CreateCommand(const Args& args, std::ostream& out, std::ostream& err);
int CheckScriptCommand(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace fi::tools
