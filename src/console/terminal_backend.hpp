#pragma once
// The terminal backend: page 0 shown in a UTF-8 terminal through ncursesw,
// code page 437 as its Unicode glyphs, the sixteen text colours on the eight
// backgrounds (the bright ones in bold on eight-colour terminals; bold and
// reverse video where a terminal has none), blink as the terminal's blink;
// keys decoded to what the DOS keyboard delivers. Ctrl-C arrives as a key (raw mode) and is Ctrl-Break.
#include <array>
#include <csignal>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/terminal_colours.hpp"

struct screen;  // ncurses' SCREEN, kept out of every file that includes this one

namespace fi::console {

class TerminalBackend : public Backend {
 public:
  // Takes the terminal, or explains in problem why it cannot (no terminal,
  // one smaller than 80×25): then nothing has been drawn.
  static std::unique_ptr<TerminalBackend> Open(bool noDelay, std::string& problem);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Present(const Page& page, Cursor cursor) override;
  Key WaitKey(const Page& page, Cursor cursor) override;
  bool BreakPending() override;
  void Pause(int milliseconds) override;
  void Beep() override;
  void Suspend() override;
  void Resume() override;
  void Finish(const Page& page, Cursor cursor, int exitCode) override;

 private:
  TerminalBackend(screen* terminal, bool noDelay);
  void SetUpColours();
  void DrawCell(int index, Cell cell);
  // Reads what was typed; with wait, blocks until there is a key.
  std::optional<Key> ReadInput(bool wait);
  void GiveBack();

  screen* terminal_;
  bool noDelay_;
  bool active_ = true;
  ColourDepth depth_ = ColourDepth::kNone;
  ColourPairs pairs_{0};
  unsigned reverseAttribute_ = 0;         // A_REVERSE, or A_STANDOUT where the terminal has no reverse video
  std::array<int, kCells> shownPairs_{};  // the colour pair of each cell drawn
  Page shown_{};
  bool shownValid_ = false;
  Cursor shownCursor_{-1, -1};
  std::deque<Key> typed_;
  static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
  std::array<struct sigaction, std::size(kSignals)> previousActions_{};
};

}  // namespace fi::console
