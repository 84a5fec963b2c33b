#pragma once
// A real terminal for end-to-end tests: a private tmux server with one pane
// of a chosen size and a 256-colour TERM, driven with real keys.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fi::e2e {

// One cell of a pane as tmux shows it.
struct PaneCell {
  std::string glyph;    // UTF-8
  int foreground = -1;  // 0–7, the bright 8–15, 16–255; -1 the terminal's own
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
};

class TmuxSession {
 public:
  // Runs `command` (a shell command line) in cwd inside a pane of the given
  // size. The pane stays after the command ends so it can still be read.
  TmuxSession(const std::filesystem::path& cwd, const std::string& command, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool Available();

  // tmux key names: "Enter", "Escape", "Tab", "Up", "F1", "C-c", or literal text with literal = true.
  void Send(const std::string& keys, bool literal = false);
  // The pane as plain text, one line per row.
  std::string Capture();
  // The pane with colour escape sequences.
  std::string CaptureWithEscapes();
  // The pane as rows of cells, with the colours and attributes that its
  // escape sequences give each one.
  std::vector<std::vector<PaneCell>> CaptureCells();
  // Waits until the pane shows text; false on timeout.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Waits until the command in the pane has ended; its exit status or -1.
  int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  std::string Tmux(const std::string& args);
  std::string socket_;
};

// Reads the text of capture-pane -e: one row per line, SGR sequences (which
// carry over from one line to the next) applied to the cells after them.
std::vector<std::vector<PaneCell>> ParsePaneCells(const std::string& captured);

// Shell-quotes a word for a command line.
std::string ShellQuote(const std::string& word);

}  // namespace fi::e2e
