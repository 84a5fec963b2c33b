#include "console/terminal_type.hpp"

// term.h defines a macro for every terminfo capability (lines, columns…):
// it stays in this file.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

namespace fi::console {

namespace {

bool HasString(const char* capability) {
  const char* value = tigetstr(capability);
  // tigetstr answers (char*)-1 for a name that is no string capability.
  return value != nullptr && value != reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
}

// As the backend decides it (ChooseColourDepth): eight colours or more.
bool HasColours() {
  return tigetnum("colors") >= 8 && tigetnum("pairs") >= 2 &&
         ((HasString("setaf") && HasString("setab")) || (HasString("setf") && HasString("setb")));
}

}  // namespace

std::optional<std::string> TerminalTypeProblem(const char* term, int fd) {
  if (term == nullptr || *term == '\0') {
    return std::string("cannot use the terminal: TERM is not set (e.g. TERM=xterm-256color)");
  }
  const std::string prefix = std::string("cannot use the terminal type ") + term + ": ";
  int status = 0;
  if (setupterm(term, fd, &status) != OK) {
    if (status < 0) return prefix + "the terminfo database cannot be found";
    return prefix + "it has no terminfo entry, or one too generic to draw a screen on";
  }
  std::optional<std::string> problem;
  // The screen is drawn cell by cell at given places; a terminal that can
  // only go on and down (a printer, "dumb") could draw no window.
  if (tigetflag("hc") > 0) {
    problem = prefix + "it is a printing terminal (hard_copy)";
  } else if (!HasString("cup")) {
    problem =
        prefix + "it cannot move the cursor to a given place (no cursor_address, cup, in its terminfo entry)";
  } else if (!HasColours() && !HasString("rev") && !HasString("smso")) {
    // The chosen menu entry and button are told apart by colour, or else by
    // reverse video or standout: with none of them nobody sees a choice.
    problem = prefix +
              "it shows neither colours nor reverse video or standout (no setaf, rev or smso in its terminfo "
              "entry), so the chosen menu entry could not be seen";
  }
  del_curterm(cur_term);
  return problem;
}

}  // namespace fi::console
