/*
 * Emulates a DOS text screen in memory and shows it through a Backend. Text goes through PutChar,
 * which changes page 0 and the cursor and calls LineFeed at a line's end; the public output
 * methods then present the page once. The cursor is kept in 0-based screen columns and rows, the
 * window in 1-based ones, hence the many "- 1". Write, WriteLn and ReadKey first look for
 * Ctrl-Break, which ends the program.
 */
#include "console/console.hpp"

#include <algorithm>

#include "dos/program_end.hpp"

namespace fi::console {

Console::Console(Backend& backend) : backend_(backend) { TextMode(); }

// Blanks the hidden pages as well, so saved screens are lost. Nothing is presented here.
void Console::TextMode() {
  for (auto& page : video_.pages) page.fill(MakeCell(' ', 0x07));
  attribute_ = 0x07;
  window_ = TextWindow{};
  cursor_ = {0, 0};
  pendingScan_ = false;
}

void Console::TextColor(int color) {
  // Colour 20 gives blink and foreground 4; the background bits 0x70 stay as they are.
  const int blink = color > 15 ? 0x80 : 0;
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | blink | (color & 0x0F));
}

void Console::TextBackground(int color) {
  // The mask 0x8F keeps blink and foreground.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((color & 0x07) << 4));
}

void Console::Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom) return;
  window_ = TextWindow{left, top, right, bottom};
  cursor_ = {left - 1, top - 1};
}

void Console::GotoXY(int column, int row) {
  // In a window whose left edge is 10, column 1 becomes screen column 9.
  const int x = window_.left - 1 + column - 1;
  const int y = window_.top - 1 + row - 1;
  if (column < 1 || row < 1 || x > window_.right - 1 || y > window_.bottom - 1) return;
  cursor_ = {x, y};
}

int Console::WhereX() const { return cursor_.column - (window_.left - 1) + 1; }
int Console::WhereY() const { return cursor_.row - (window_.top - 1) + 1; }

void Console::CheckBreak() {
  if (backend_.BreakPending()) EndOnBreak();
}

void Console::EndOnBreak() {
  // DOS answers Ctrl-Break by echoing ^C and a line break at the cursor, then
  // ends the program; the screen is left as it is, nothing is cleaned up.
  pendingScan_ = false;
  // PutChar is used directly, since Write would check for the break again.
  for (char c : std::string_view("^C\r\n")) PutChar(static_cast<std::uint8_t>(c));
  backend_.Present(video_.visible(), cursor_);
  EndProgram(kExitCtrlBreak);
}

bool Console::InPanel() const {
  return window_.left != 1 || window_.top != 1 || window_.right != kColumns || window_.bottom != kRows;
}

bool Console::InLine() const { return cursor_.column > window_.left - 1; }

void Console::LineFeed() {
  // The line is read from the screen before any scrolling moves it, so it holds what is visible
  // after returns and backspaces. Wrapped lines come through here too.
  if (tap_ && InPanel()) {
    std::string line;
    for (int column = window_.left - 1; column <= window_.right - 1; ++column)
      line += static_cast<char>(CellChar(video_.at(column, cursor_.row)));
    line.erase(line.find_last_not_of(' ') + 1);
    tap_(line);
  }
  if (cursor_.row < window_.bottom - 1) {
    ++cursor_.row;
    return;
  }
  // Scroll the window's contents up one line and blank the new bottom line.
  auto& page = video_.visible();
  const int width = window_.right - window_.left + 1;
  // Going from top to bottom, each row is copied up before it is overwritten itself.
  for (int row = window_.top - 1; row < window_.bottom - 1; ++row) {
    auto* dst = &page[CellIndex(window_.left - 1, row)];
    const auto* src = dst + kColumns;
    std::copy(src, src + width, dst);
  }
  auto* last = &page[CellIndex(window_.left - 1, window_.bottom - 1)];
  std::fill(last, last + width, MakeCell(' ', attribute_));
}

void Console::PutChar(std::uint8_t ch) {
  switch (ch) {
    case kTextReturn:
      cursor_.column = window_.left - 1;
      return;
    case kTextLineFeed:
      LineFeed();
      return;
    case kTextBackspace:
      if (cursor_.column > window_.left - 1) --cursor_.column;
      return;
    case kTextBell:
      backend_.Beep();
      return;
    default:
      break;
  }
  video_.at(cursor_.column, cursor_.row) = MakeCell(ch, attribute_);
  // The wrap comes right after the last column is filled: 80 characters followed by CR LF on the
  // whole screen leave an empty line.
  if (cursor_.column < window_.right - 1) {
    ++cursor_.column;
  } else {
    cursor_.column = window_.left - 1;
    LineFeed();
  }
}

void Console::Write(std::string_view text) {
  CheckBreak();
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
  backend_.Present(video_.visible(), cursor_);
}

void Console::WriteLn(std::string_view text) {
  CheckBreak();
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
  PutChar('\r');
  PutChar('\n');
  backend_.Present(video_.visible(), cursor_);
}

// Clears only the window, in the current attribute.
void Console::ClrScr() {
  auto& page = video_.visible();
  for (int row = window_.top - 1; row <= window_.bottom - 1; ++row) {
    for (int col = window_.left - 1; col <= window_.right - 1; ++col) {
      page[CellIndex(col, row)] = MakeCell(' ', attribute_);
    }
  }
  cursor_ = {window_.left - 1, window_.top - 1};
  backend_.Present(video_.visible(), cursor_);
}

void Console::ClrEol() {
  for (int col = cursor_.column; col <= window_.right - 1; ++col) {
    video_.at(col, cursor_.row) = MakeCell(' ', attribute_);
  }
  backend_.Present(video_.visible(), cursor_);
}

std::uint8_t Console::ReadKey() {
  // The second half of a key is given out without asking the backend: Up yields 0, then 0x48.
  if (pendingScan_) {
    pendingScan_ = false;
    return scan_;
  }
  CheckBreak();
  const Key key = backend_.WaitKey(video_.visible(), cursor_);
  if (key.ctrlBreak) EndOnBreak();
  if (key.character == 0) {
    pendingScan_ = true;
    scan_ = key.scan;
    return 0;
  }
  return key.character;
}

void Console::Delay(int milliseconds) {
  // Presenting first makes direct writes to video memory visible during the pause.
  backend_.Present(video_.visible(), cursor_);
  backend_.Pause(milliseconds);
}

void Console::Refresh() { backend_.Present(video_.visible(), cursor_); }

void Console::Finish(int exitCode) { backend_.Finish(video_.visible(), cursor_, exitCode); }

}  // namespace fi::console
