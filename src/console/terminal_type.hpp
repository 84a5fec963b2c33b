#pragma once
// Whether the terminal type in TERM can show the screen, asked of its
// terminfo entry before curses takes the terminal, so that a refused
// terminal is left as it was.
#include <optional>
#include <string>

namespace fi::console {

// Empty when the type is usable; else what it lacks, for the user. term is
// TERM's value (nullptr when it is not set); fd the terminal.
std::optional<std::string> TerminalTypeProblem(const char* term, int fd);

}  // namespace fi::console
