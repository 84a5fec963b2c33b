/*
 * Drives a private tmux server through shell commands and turns captured pane text into styled
 * cells. The session's methods build tmux arguments, Tmux adds the session's own socket name, and
 * Shell runs the line and returns its standard output. Waiting is done by polling: WaitFor rereads
 * the pane until a text shows, and WaitExit looks for the exit line that the constructor's wrapped
 * command prints. CaptureCells hands a capture with escapes to ParsePaneCells, which keeps one
 * running style that ApplySgr changes.
 */
#include "support/tmux.hpp"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fi::e2e {

namespace {

// Blocks until the command closes its output. The exit status is dropped, so a caller can tell a
// failed command only by what it printed.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed");
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  pclose(pipe);
  return out;
}

// Each session has a server of its own; a name is never used twice, so a new
// session cannot reach a server that is still shutting down.
std::string NewSocketName() {
  // The process id keeps test programs that run side by side apart, the counter the sessions
  // within one of them.
  static int counter = 0;
  return "fi-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// Applies the parameters of one SGR sequence (ESC [ ... m).
void ApplySgr(const std::string& parameters, PaneCell& style) {
  std::vector<int> p;
  std::size_t start = 0;
  for (;;) {
    const auto end = parameters.find_first_of(";:", start);
    const std::string word =
        parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty parameter counts as 0, so ESC [ m resets the style just as ESC [ 0 m does.
    p.push_back(word.empty() ? 0 : std::stoi(word));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    if (n == 0) {
      style = PaneCell{};
    } else if (n == 1) {
      style.bold = true;
    } else if (n == 22) {
      style.bold = false;
    } else if (n == 5) {
      style.blink = true;
    } else if (n == 25) {
      style.blink = false;
    } else if (n == 7) {
      style.reverse = true;
    } else if (n == 27) {
      style.reverse = false;
    } else if (n >= 30 && n <= 37) {
      style.foreground = n - 30;
    } else if (n >= 90 && n <= 97) {
      style.foreground = n - 90 + 8;
    } else if (n == 39) {
      style.foreground = -1;
    } else if (n >= 40 && n <= 47) {
      style.background = n - 40;
    } else if (n >= 100 && n <= 107) {
      style.background = n - 100 + 8;
    } else if (n == 49) {
      style.background = -1;
    } else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (n == 38 ? style.foreground : style.background) = p[i + 2];
      // Steps over the 5 and the colour number. In 38;5;11 the foreground becomes 11; without the
      // step the 5 would then be read as blink.
      i += 2;
    } else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      i += 4;  // direct colour: not used by the programs under test
    }
  }
}

}  // namespace

std::vector<std::vector<PaneCell>> ParsePaneCells(const std::string& captured) {
  std::vector<std::vector<PaneCell>> rows(1);
  PaneCell style;
  for (std::size_t i = 0; i < captured.size();) {
    const auto byte = static_cast<unsigned char>(captured[i]);
    if (byte == '\n') {
      rows.emplace_back();
      ++i;
    } else if (byte == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      // The first of these letters ends the sequence. Only m changes the style, the others are
      // skipped, and a sequence cut off at the end stops the parsing.
      const auto end = captured.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
      if (end == std::string::npos) break;
      if (captured[end] == 'm') ApplySgr(captured.substr(i + 2, end - i - 2), style);
      i = end + 1;
    } else {
      // The lead byte gives the length of a UTF-8 character: 0xE2 means three bytes, so a frame
      // character becomes one cell. A stray continuation byte counts as one.
      const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      PaneCell cell = style;
      cell.glyph = captured.substr(i, length);
      rows.back().push_back(cell);
      i += length;
    }
  }
  // A line end at the very end has opened a row that gets no cells: "a\nb\n" gives two rows, not
  // three. Empty input gives none.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

std::string ShellQuote(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

bool TmuxSession::Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::filesystem::path& cwd, const std::string& command, int columns, int rows)
    : socket_(NewSocketName()) {
  // The pane's shell records the exit status where WaitExit finds it.
  const std::string wrapped = command + "; echo \"[exit $?]\"; sleep 600";
  // The command is quoted twice, once for the sh in the pane and once for the shell that popen
  // starts. The empty configuration keeps the user's tmux settings out.
  Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
       ShellQuote(cwd.string()) + " -e TERM=xterm-256color " +
       ShellQuote("exec sh -c " + ShellQuote(wrapped)));
  Tmux("set-option -g status off");
  Tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

TmuxSession::~TmuxSession() { Tmux("kill-server"); }

std::string TmuxSession::Tmux(const std::string& args) {
  return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

void TmuxSession::Send(const std::string& keys, bool literal) {
  Tmux(std::string("send-keys ") + (literal ? "-l " : "") + ShellQuote(keys));
}

std::string TmuxSession::Capture() { return Tmux("capture-pane -p"); }
std::string TmuxSession::CaptureWithEscapes() { return Tmux("capture-pane -p -e"); }
std::vector<std::vector<PaneCell>> TmuxSession::CaptureCells() {
  return ParsePaneCells(CaptureWithEscapes());
}

// Looks before it sleeps, so text already on the pane returns at once. The text must fit in one
// pane row, as the capture has a line end after each.
bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (Capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int TmuxSession::WaitExit(std::chrono::milliseconds timeout) {
  if (!WaitFor("[exit ", timeout)) return -1;
  const std::string pane = Capture();
  const auto at = pane.rfind("[exit ");
  // Skips the six characters of "[exit "; stoi then stops at the bracket, so "[exit 255]" gives
  // 255.
  return std::stoi(pane.substr(at + 6));
}

}  // namespace fi::e2e
