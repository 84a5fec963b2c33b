#pragma once
// For the tests of the screen layer: a backend that serves a fixed list of
// keys and records what was shown when each was read, a shutdown that only
// records the exit code, and readers of the cells of page 0.
#include <gtest/gtest.h>

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/program_end.hpp"
#include "ui/shutdown.hpp"

namespace fi::ui::testing {

class KeyBackend : public platform::Backend {
 public:
  explicit KeyBackend(std::vector<platform::Key> keys = {}) : keys_(keys.begin(), keys.end()) {}

  void Add(platform::Key key) { keys_.push_back(key); }

  void Present(const platform::Page&, platform::Cursor) override { ++presents; }
  platform::Key WaitKey(const platform::Page& page, platform::Cursor cursor) override {
    shownAtKey.push_back(page);
    cursorAtKey.push_back(cursor);
    if (keys_.empty()) EndProgram(kExitKeysExhausted);
    const platform::Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool BreakPending() override { return false; }
  void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
  void Beep() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finish(const platform::Page&, platform::Cursor, int) override {}
  void Answer(std::span<const platform::Key> keys) override {
    keys_.insert(keys_.begin(), keys.begin(), keys.end());
  }

  int presents = 0;
  std::vector<int> pauses;
  std::vector<platform::Page> shownAtKey;
  std::vector<platform::Cursor> cursorAtKey;

 private:
  std::deque<platform::Key> keys_;
};

class RecordingShutdown : public Shutdown {
 public:
  [[noreturn]] void End(int exitCode) override {
    endedWith = exitCode;
    EndProgram(exitCode);
  }
  int endedWith = -1;
};

inline platform::Key Char(char c) { return platform::Key{static_cast<std::uint8_t>(c), 0, false}; }
inline platform::Key Extended(std::uint8_t scan) { return platform::Key{0, scan, false}; }
inline platform::Key Return() { return Char('\r'); }

inline platform::Cell CellAt(const platform::Page& page, int column, int row) {
  return page[static_cast<std::size_t>(row) * platform::kColumns + static_cast<std::size_t>(column)];
}
inline std::uint8_t AttrAt(const platform::Page& page, int column, int row) {
  return platform::CellAttr(CellAt(page, column, row));
}
// Characters of columns first..last of a row, as code page 437 bytes.
inline std::string TextAt(const platform::Page& page, int row, int first = 0,
                          int last = platform::kColumns - 1) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text.push_back(static_cast<char>(platform::CellChar(CellAt(page, column, row))));
  return text;
}

// Gives every cell of page 0 its own character and attribute, so that any
// cell a test expects to be untouched can be told from a cleared one.
inline void Scribble(platform::Console& console) {
  auto& page = console.video().visible();
  for (std::size_t i = 0; i < page.size(); ++i) {
    page[i] = platform::MakeCell(static_cast<std::uint8_t>('!' + i % 90), static_cast<std::uint8_t>(i % 251));
  }
}

}  // namespace fi::ui::testing
