#include "console/terminal_backend.hpp"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "console/terminal_type.hpp"
#include "dos/cp437.hpp"

namespace fi::console {

namespace {

// The one piece of state outside an object: a signal handler can reach
// nothing else. A fatal signal gives the terminal back before the program
// dies, but endwin is not safe in a signal handler (it may meet curses
// halfway through an update, and it allocates), so everything is prepared
// while curses owns the terminal: the sequences that end curses' screen,
// written with write(), and the terminal modes of before, set with
// tcsetattr(); both are async-signal-safe.
struct SignalGiveBack {
  volatile std::sig_atomic_t active = 0;  // curses owns the terminal
  bool haveModes = false;
  termios modes{};
  std::array<char, 512> sequences{};
  std::size_t length = 0;
};
SignalGiveBack g_giveBack;

extern "C" void GiveBackOnSignal(int signal) {
  if (g_giveBack.active != 0) {
    g_giveBack.active = 0;
    const char* at = g_giveBack.sequences.data();
    std::size_t left = g_giveBack.length;
    while (left > 0) {
      const ssize_t written = write(STDOUT_FILENO, at, left);
      if (written <= 0) break;
      at += written;
      left -= static_cast<std::size_t>(written);
    }
    if (g_giveBack.haveModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_giveBack.modes);
  }
  // SA_RESETHAND has put the default action back: the signal now does what
  // it would have done without us (end the program, leave a core).
  std::raise(signal);
}

bool Usable(const char* capability) {
  return capability != nullptr && reinterpret_cast<std::intptr_t>(capability) != -1;
}

// What endwin sends, from the terminal's own description: attributes and
// colours off, the cursor to the bottom line and visible again, the keypad
// back in its usual mode and the screen the terminal had before.
void PrepareSignalGiveBack() {
  std::string bytes;
  const auto add = [&bytes](const char* text) {
    if (Usable(text)) bytes += text;
  };
  add(tigetstr("sgr0"));
  add(tigetstr("op"));
  if (const char* move = tigetstr("cup"); Usable(move)) add(tiparm(move, LINES - 1, 0));
  add(tigetstr("cnorm"));
  add(tigetstr("rmkx"));
  add(tigetstr("rmcup"));
  g_giveBack.length = std::min(bytes.size(), g_giveBack.sequences.size());
  std::copy_n(bytes.begin(), g_giveBack.length, g_giveBack.sequences.begin());
}

bool IsUtf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::string SizeProblem(int columns, int rows) {
  return "the terminal has " + std::to_string(columns) + " columns and " + std::to_string(rows) +
         " rows; the installer needs at least " + std::to_string(kColumns) + " columns and " +
         std::to_string(kRows) + " rows";
}

std::optional<Key> DecodeFunctionKey(wint_t code) {
  switch (code) {
    case KEY_UP:
      return ExtendedKey(kScanUp);
    case KEY_DOWN:
      return ExtendedKey(kScanDown);
    case KEY_LEFT:
      return ExtendedKey(kScanLeft);
    case KEY_RIGHT:
      return ExtendedKey(kScanRight);
    case KEY_HOME:
      return ExtendedKey(kScanHome);
    case KEY_END:
      return ExtendedKey(kScanEnd);
    case KEY_DC:
      return ExtendedKey(kScanDel);
    case KEY_IC:
      return ExtendedKey(kScanIns);
    case KEY_PPAGE:
      return ExtendedKey(kScanPgUp);
    case KEY_NPAGE:
      return ExtendedKey(kScanPgDn);
    case KEY_BTAB:
      return ExtendedKey(kScanTab);  // Shift-Tab: 0, then 0Fh
    case KEY_BACKSPACE:
      return CharKey(kCharBackspace, kScanBksp);
    case KEY_ENTER:
      return CharKey(kCharReturn, kScanEnter);
    default:
      break;
  }
  for (int n = 1; n <= 10; ++n) {
    if (code == static_cast<wint_t>(KEY_F(n))) return ExtendedKey(static_cast<std::uint8_t>(kScanF1 + n - 1));
  }
  return std::nullopt;
}

std::optional<Key> DecodeCharacter(wint_t ch) {
  switch (ch) {
    case 0x03:
      return CtrlBreakKey();
    case L'\r':
    case L'\n':
      return CharKey(kCharReturn, kScanEnter);
    case 0x7F:
    case 0x08:
      return CharKey(kCharBackspace, kScanBksp);
    case 0x1B:
      return CharKey(kCharEsc, kScanEsc);
    case L'\t':
      return CharKey(kCharTab, kScanTab);
    default:
      break;
  }
  const int byte = cp437::FromCodePoint(static_cast<char32_t>(ch));
  // A character the code page does not have cannot be typed on the DOS
  // keyboard either; it is dropped rather than turned into something else.
  if (byte < 0) return std::nullopt;
  return CharKey(static_cast<std::uint8_t>(byte));
}

}  // namespace

std::unique_ptr<TerminalBackend> TerminalBackend::Open(bool noDelay, std::string& problem) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    problem = "standard input and output must be a terminal (or run with --headless and a key script)";
    return nullptr;
  }
  // Measured before curses starts, so a refused terminal keeps its contents.
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      (size.ws_col < kColumns || size.ws_row < kRows)) {
    problem = SizeProblem(size.ws_col, size.ws_row);
    return nullptr;
  }
  std::setlocale(LC_ALL, "");
  if (!IsUtf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  if (!IsUtf8Locale()) {
    problem = "the terminal needs a UTF-8 locale (set LANG, e.g. LANG=C.UTF-8)";
    return nullptr;
  }
  // Only a lone Escape waits for this long; arrow keys arrive much faster.
  set_escdelay(25);
  const char* term = std::getenv("TERM");
  if (auto missing = TerminalTypeProblem(term, STDOUT_FILENO)) {
    problem = *missing;
    return nullptr;
  }
  // The modes a fatal signal restores: those of before curses.
  g_giveBack.haveModes = tcgetattr(STDIN_FILENO, &g_giveBack.modes) == 0;
  screen* terminal = newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) {
    problem = std::string("cannot use the terminal type ") + (term != nullptr ? term : "(TERM is not set)");
    return nullptr;
  }
  set_term(terminal);
  if (COLS < kColumns || LINES < kRows) {
    problem = SizeProblem(COLS, LINES);
    endwin();
    delscreen(terminal);
    return nullptr;
  }
  return std::unique_ptr<TerminalBackend>(new TerminalBackend(terminal, noDelay));
}

TerminalBackend::TerminalBackend(screen* terminal, bool noDelay) : terminal_(terminal), noDelay_(noDelay) {
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  curs_set(1);
  SetUpColours();
  PrepareSignalGiveBack();
  g_giveBack.active = 1;
  struct sigaction action {};
  action.sa_handler = GiveBackOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previousActions_[i]);
}

TerminalBackend::~TerminalBackend() {
  GiveBack();
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previousActions_[i], nullptr);
  delscreen(terminal_);
}

void TerminalBackend::GiveBack() {
  if (!active_) return;
  active_ = false;
  // Cleared only after endwin, so a signal in the middle of it still gives
  // the terminal back.
  endwin();
  g_giveBack.active = 0;
}

void TerminalBackend::SetUpColours() {
  if (has_colors()) start_color();
  depth_ = ChooseColourDepth(has_colors(), COLORS, COLOR_PAIRS);
  pairs_ = ColourPairs(depth_ == ColourDepth::kNone ? 0 : COLOR_PAIRS);
  // A terminal without reverse video has standout (the terminal type is
  // refused when it has neither and no colours).
  reverseAttribute_ = (termattrs() & A_REVERSE) != 0 ? A_REVERSE : A_STANDOUT;
}

void TerminalBackend::DrawCell(int index, Cell cell) {
  const std::uint8_t attr = CellAttr(cell);
  Rendition r = RenditionOf(attr, depth_);
  auto& shownPair = shownPairs_[static_cast<std::size_t>(index)];
  pairs_.Release(shownPair);
  shownPair = 0;
  if (r.foreground >= 0) {
    const auto grant = pairs_.Acquire(r.foreground, r.background);
    if (grant.pair == 0) {
      // Every pair shows other colours somewhere on the screen: this cell
      // is drawn as without colour, which still sets a highlight apart.
      r = RenditionOf(attr, ColourDepth::kNone);
    } else {
      // Redefining a pair makes curses redraw the cells that showed it.
      if (grant.define) {
        init_pair(static_cast<short>(grant.pair), static_cast<short>(r.foreground),
                  static_cast<short>(r.background));
      }
      shownPair = grant.pair;
    }
  }
  attr_t attrs = A_NORMAL;
  if (r.bold) attrs |= A_BOLD;
  if (r.reverse) attrs |= reverseAttribute_;
  if (r.blink) attrs |= A_BLINK;
  const wchar_t glyph[2] = {static_cast<wchar_t>(cp437::kGlyphs[CellChar(cell)]), L'\0'};
  cchar_t cc{};
  setcchar(&cc, glyph, attrs, static_cast<short>(shownPair), nullptr);
  // The bottom-right cell is stored even though the cursor cannot move past
  // it, which curses reports as an error.
  mvadd_wch(index / kColumns, index % kColumns, &cc);
}

void TerminalBackend::Present(const Page& page, Cursor cursor) {
  if (!active_) return;
  bool changed = false;
  for (int i = 0; i < kCells; ++i) {
    const Cell cell = page[static_cast<std::size_t>(i)];
    if (shownValid_ && shown_[static_cast<std::size_t>(i)] == cell) continue;
    DrawCell(i, cell);
    shown_[static_cast<std::size_t>(i)] = cell;
    changed = true;
  }
  shownValid_ = true;
  if (!changed && cursor.column == shownCursor_.column && cursor.row == shownCursor_.row) return;
  shownCursor_ = cursor;
  move(cursor.row, cursor.column);
  refresh();
}

std::optional<Key> TerminalBackend::ReadInput(bool wait) {
  timeout(wait ? -1 : 0);
  for (;;) {
    wint_t ch = 0;
    const int status = get_wch(&ch);
    if (status == ERR) {
      if (!wait) return std::nullopt;
      continue;
    }
    if (status == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        // A terminal that was made smaller and large again has lost the
        // cells it could not hold: draw the whole page again.
        if (shownValid_) {
          for (int i = 0; i < kCells; ++i) DrawCell(i, shown_[static_cast<std::size_t>(i)]);
          move(shownCursor_.row, shownCursor_.column);
        }
        clearok(curscr, TRUE);
        refresh();
        continue;
      }
      if (auto key = DecodeFunctionKey(ch)) return key;
      continue;
    }
    if (auto key = DecodeCharacter(ch)) return key;
  }
}

Key TerminalBackend::WaitKey(const Page& page, Cursor cursor) {
  Present(page, cursor);
  Key key;
  if (!typed_.empty()) {
    key = typed_.front();
    typed_.pop_front();
  } else {
    key = *ReadInput(true);
  }
  if (key.ctrlBreak) {
    typed_.clear();
    flushinp();
  }
  return key;
}

bool TerminalBackend::BreakPending() {
  if (!active_) return false;
  // Like the BIOS keyboard buffer: what was typed waits for the next key
  // read, only Ctrl-Break is acted on at once, and throws the rest away.
  while (auto key = ReadInput(false)) {
    if (key->ctrlBreak) {
      typed_.clear();
      flushinp();
      return true;
    }
    typed_.push_back(*key);
  }
  return false;
}

void TerminalBackend::Pause(int milliseconds) {
  if (noDelay_ || milliseconds <= 0) return;
  napms(milliseconds);
}

void TerminalBackend::Beep() {
  if (active_) beep();
}

void TerminalBackend::Suspend() {
  if (!active_) return;
  def_prog_mode();
  endwin();
  g_giveBack.active = 0;
}

void TerminalBackend::Resume() {
  if (!active_) return;
  reset_prog_mode();
  g_giveBack.active = 1;
  // The child may have written anywhere: forget what is on the terminal.
  clearok(curscr, TRUE);
  refresh();
}

void TerminalBackend::Finish(const Page& page, Cursor cursor, int) {
  Present(page, cursor);
  GiveBack();
}

}  // namespace fi::console
