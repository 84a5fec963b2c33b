#pragma once
// For the tests of the screen layer: a backend that serves a fixed list of
// keys and records what was shown when each was read, a shutdown that only
// records the exit code, and readers of the cells of page 0.
#include <gtest/gtest.h>

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "dos/program_end.hpp"
#include "ui/shutdown.hpp"

namespace fi::ui::testing {

class KeyBackend : public console::Backend {
 public:
  explicit KeyBackend(std::vector<console::Key> keys = {}) : keys_(keys.begin(), keys.end()) {}

  void Add(console::Key key) { keys_.push_back(key); }

  void Present(const console::Page&, console::Cursor) override { ++presents; }
  console::Key WaitKey(const console::Page& page, console::Cursor cursor) override {
    shownAtKey.push_back(page);
    cursorAtKey.push_back(cursor);
    if (keys_.empty()) EndProgram(kExitKeysExhausted);
    const console::Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool BreakPending() override { return false; }
  void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
  void Beep() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finish(const console::Page&, console::Cursor, int) override {}
  void Answer(std::span<const console::Key> keys) override {
    keys_.insert(keys_.begin(), keys.begin(), keys.end());
  }

  int presents = 0;
  std::vector<int> pauses;
  std::vector<console::Page> shownAtKey;
  std::vector<console::Cursor> cursorAtKey;

 private:
  std::deque<console::Key> keys_;
};

class RecordingShutdown : public Shutdown {
 public:
  [[noreturn]] void End(int exitCode) override {
    endedWith = exitCode;
    EndProgram(exitCode);
  }
  int endedWith = -1;
};

inline console::Key Char(char c) { return console::Key{static_cast<std::uint8_t>(c), 0, false}; }
inline console::Key Extended(std::uint8_t scan) { return console::Key{0, scan, false}; }
inline console::Key Return() { return Char('\r'); }

inline console::Cell CellAt(const console::Page& page, int column, int row) {
  return page[static_cast<std::size_t>(row) * console::kColumns + static_cast<std::size_t>(column)];
}
inline std::uint8_t AttrAt(const console::Page& page, int column, int row) {
  return console::CellAttr(CellAt(page, column, row));
}
// Characters of columns first..last of a row, as code page 437 bytes.
inline std::string TextAt(const console::Page& page, int row, int first = 0,
                          int last = console::kColumns - 1) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text.push_back(static_cast<char>(console::CellChar(CellAt(page, column, row))));
  return text;
}

// Gives every cell of page 0 its own character and attribute, so that any
// cell a test expects to be untouched can be told from a cleared one.
inline void Scribble(console::Console& console) {
  auto& page = console.video().visible();
  for (std::size_t i = 0; i < page.size(); ++i) {
    page[i] = console::MakeCell(static_cast<std::uint8_t>('!' + i % 90), static_cast<std::uint8_t>(i % 251));
  }
}

}  // namespace fi::ui::testing
