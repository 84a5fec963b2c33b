#include "ui/screen.hpp"

#include <algorithm>
#include <array>

#include "dos/cp437.hpp"

namespace fi::ui {

using console::CellAttr;
using console::CellChar;
using console::kColumns;
using console::kRows;
using console::MakeCell;

namespace {

using namespace fi::literals;

// FrameChars: corners, edges and the interior fill (fifth place, replaced by
// the caller's fill character).
constexpr auto kFrameNone = "         "_cp;
constexpr auto kFrameSingle = "┌─┐│ │└─┘"_cp;
constexpr auto kFrameDouble = "╔═╗║ ║╚═╝"_cp;

std::array<char, 9> FrameChars(FrameStyle style, char fillChar) {
  // An unknown style draws the invisible frame: there is no table behind it.
  const std::string_view set = style == FrameStyle::kSingle   ? kFrameSingle.view()
                               : style == FrameStyle::kDouble ? kFrameDouble.view()
                                                              : kFrameNone.view();
  std::array<char, 9> chars{};
  std::copy(set.begin(), set.end(), chars.begin());
  chars[4] = fillChar;
  return chars;
}

struct Clipped {
  int left = 0, top = 0, right = -1, bottom = -1;
  [[nodiscard]] bool Empty() const { return left > right || top > bottom; }
  bool operator==(const Clipped&) const = default;
};

Clipped Clip(int left, int top, int right, int bottom) {
  return Clipped{std::max(left, 0), std::max(top, 0), std::min(right, kColumns - 1),
                 std::min(bottom, kRows - 1)};
}

bool OnScreen(int column, int row) { return column >= 0 && column < kColumns && row >= 0 && row < kRows; }

std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }

}  // namespace

WindowStyle MainWindowStyle(std::string_view title) {
  return {.frame = FrameStyle::kDouble, .background = kBlue, .explode = true, .title = title};
}

WindowStyle PanelStyle(int background, std::string_view title) {
  return {.background = background,
          .frameColor = kYellow,
          .explode = true,
          .saveScreen = true,
          .shadow = true,
          .title = title};
}

WindowStyle MenuStyle(std::string_view title) { return PanelStyle(kMagenta, title); }

WindowStyle MessageBoxStyle(int background) {
  return {.background = background, .saveScreen = true, .shadow = true};
}

Screen::Screen(console::Console& console, Shutdown& shutdown, bool noDelay)
    : console_(console), shutdown_(shutdown), noDelay_(noDelay) {}

void Screen::PutCell(int column, int row, console::Cell cell) {
  if (OnScreen(column, row)) console_.video().at(column, row) = cell;
}

void Screen::PutAttribute(int column, int row, std::uint8_t attribute) {
  if (!OnScreen(column, row)) return;
  auto& cell = console_.video().at(column, row);
  cell = MakeCell(CellChar(cell), attribute);
}

void Screen::PutText(int column, int row, std::string_view text, std::uint8_t attribute) {
  for (char c : text) PutCell(column++, row, MakeCell(Byte(c), attribute));
}

void Screen::Fill(int left, int top, int right, int bottom, console::Cell cell) {
  // Callers keep to the screen and to ordered corners; whatever does not is
  // clipped, so no fill ever lands outside the 2000 cells.
  const Clipped r = Clip(left, top, right, bottom);
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int column = r.left; column <= r.right; ++column) console_.video().at(column, row) = cell;
  }
}

void Screen::FillArea(int left, int top, int right, int bottom, console::Cell cell) {
  Fill(left, top, right, bottom, cell);
  console_.Refresh();
}

void Screen::ExplodeArea(int left, int top, int right, int bottom, console::Cell cell) {
  const int h = bottom - top + 1;
  const int w = right - left + 1;
  const int n = (std::min(h, w) + 1) / 2 - 1;
  // From the centre outwards; the outermost ring is left to the caller, who
  // draws the frame there next. On the screen every step is larger than the
  // one before; a rectangle reaching beyond the screen would repeat the same
  // clipped fill (or none) step after step, and those steps are not taken.
  Clipped last{};
  for (int i = n; i >= 1; --i) {
    const Clipped step = Clip(left + i, top + i, right - i, bottom - i);
    if (step.Empty() || step == last) continue;
    last = step;
    Fill(step.left, step.top, step.right, step.bottom, cell);
    if (noDelay_) {
      console_.Refresh();
    } else {
      console_.Delay(kExplodeStepMs);
    }
  }
}

int Screen::OpenWindow(int left, int top, int right, int bottom, const WindowStyle& style) {
  if (style.saveScreen) PushScreen();
  const std::uint8_t interior = Attribute(style.textColor, style.background);
  if (style.explode) ExplodeArea(left, top, right, bottom, MakeCell(Byte(style.fillChar), interior));
  console_.TextColor(style.textColor);
  console_.TextBackground(style.background);

  const auto chars = FrameChars(style.frame, style.fillChar);
  // The invisible frame takes the interior colours.
  const std::uint8_t frame = style.frame == FrameStyle::kSingle || style.frame == FrameStyle::kDouble
                                 ? Attribute(style.frameColor, style.background)
                                 : interior;
  auto frameCell = [&](std::size_t k) { return MakeCell(Byte(chars[k]), frame); };

  // Column and row ranges are clipped before the loops so that a rectangle
  // far off the screen costs nothing and writes nothing.
  const int firstInner = std::max(left + 1, 0);
  const int lastInner = std::min(right - 1, kColumns - 1);
  auto edgeRow = [&](int row, std::size_t corner) {
    if (row < 0 || row >= kRows) return;
    PutCell(left, row, frameCell(corner));
    for (int column = firstInner; column <= lastInner; ++column) PutCell(column, row, frameCell(corner + 1));
    PutCell(right, row, frameCell(corner + 2));
  };
  auto shadowRight = [&](int row) {
    if (!style.shadow) return;
    PutAttribute(right + 1, row, 0x07);
    PutAttribute(right + 2, row, 0x07);
  };

  edgeRow(top, 0);
  const console::Cell fill = MakeCell(Byte(chars[4]), interior);
  for (int row = std::max(top + 1, 0); row <= std::min(bottom - 1, kRows - 1); ++row) {
    PutCell(left, row, frameCell(3));
    for (int column = firstInner; column <= lastInner; ++column) PutCell(column, row, fill);
    PutCell(right, row, frameCell(5));
    shadowRight(row);
  }
  edgeRow(bottom, 6);
  if (style.shadow) {
    shadowRight(bottom);
    for (int column = std::max(left + 2, 0); column <= std::min(right + 2, kColumns - 1); ++column) {
      PutAttribute(column, bottom + 1, 0x07);
    }
  }

  // A title longer than the top edge between the corners is cut to it, at
  // its end: written whole it would run over the corners and whatever lies
  // beside the window (a help window's entry name over the main window's
  // frame) until the window closes.
  const int edge = std::max(right - left - 1, 0);
  if (std::string_view title = style.title.substr(0, static_cast<std::size_t>(edge)); !title.empty()) {
    console_.TextColor(style.frameColor);
    int column = left + 1 + (right - left - 1) / 2 - static_cast<int>(title.size()) / 2;
    if (column < 0) {
      title.remove_prefix(std::min<std::size_t>(title.size(), static_cast<std::size_t>(-column)));
      column = 0;
    }
    // A title written through text output into column 79 would move the
    // cursor on, and on the last row scroll the whole screen; no title within
    // the window's limits reaches that column, so anything beyond is cut.
    const int room = std::max(kColumns - 1 - column, 0);
    title = title.substr(0, std::min<std::size_t>(title.size(), static_cast<std::size_t>(room)));
    if (top >= 0 && top < kRows && !title.empty()) {
      console_.GotoXY(column + 1, top + 1);
      console_.Write(title);
    }
  }
  console_.Refresh();
  return 1;
}

console::VideoMemory::SavedWindow& Screen::SlotWindow(int slot) {
  if (slot <= kVideoSlots) return console_.video().savedWindows[static_cast<std::size_t>(slot)];
  return spilled_[static_cast<std::size_t>(slot - kVideoSlots - 1)].window;
}

void Screen::PushScreen() {
  auto& video = console_.video();
  if (depth_ < kVideoSlots) {
    video.pages[static_cast<std::size_t>(depth_) + 1] = video.visible();
  } else {
    spilled_.push_back(SpilledSlot{video.visible(), {}});
  }
  ++depth_;
}

void Screen::PopScreen() {
  // A pop without a push has nothing to give back and leaves the screen.
  if (depth_ == 0) return;
  auto& video = console_.video();
  if (depth_ <= kVideoSlots) {
    video.visible() = video.pages[static_cast<std::size_t>(depth_)];
  } else {
    video.visible() = spilled_.back().page;
    spilled_.pop_back();
  }
  --depth_;
  console_.Refresh();
}

void Screen::OpenPanel(int left, int top, int right, int bottom, const WindowStyle& style) {
  const console::TextWindow before = console_.Window();
  const console::Cursor cursor = console_.ScreenCursor();
  console_.Window(1, 1, kColumns, kRows);
  console_.GotoXY(cursor.column + 1, cursor.row + 1);
  // A panel always lies over a saved screen: ClosePanel takes it back.
  WindowStyle panel = style;
  panel.saveScreen = true;
  OpenWindow(left, top, right, bottom, panel);
  // The window of before goes with the screen image into the slot just
  // filled, 0-based, as the hidden page stored it after the image.
  SlotWindow(depth_) = console::VideoMemory::SavedWindow{
      static_cast<std::uint8_t>(before.left - 1), static_cast<std::uint8_t>(before.top - 1),
      static_cast<std::uint8_t>(before.right - 1), static_cast<std::uint8_t>(before.bottom - 1)};
  console_.Window(left + 2, top + 2, right, bottom);
}

void Screen::ClosePanel() {
  if (depth_ == 0) return;
  const console::VideoMemory::SavedWindow saved = SlotWindow(depth_);
  PopScreen();
  console_.Window(saved.left + 1, saved.top + 1, saved.right + 1, saved.bottom + 1);
}

void Screen::ShowStatusLine(std::string_view text) {
  constexpr std::uint8_t kPlain = 0x70;
  constexpr std::uint8_t kHighlight = 0x74;
  std::uint8_t attribute = kPlain;
  int column = 0;
  Fill(0, kStatusRow, kColumns - 1, kStatusRow, MakeCell(' ', kPlain));
  for (char c : text) {
    if (c == '~') {
      attribute = attribute == kPlain ? kHighlight : kPlain;
      continue;
    }
    // The line has 80 cells; what a longer text has beyond them is dropped.
    if (column >= kColumns) break;
    PutCell(column++, kStatusRow, MakeCell(Byte(c), attribute));
  }
  console_.Refresh();
}

void Screen::WriteAt(int column, int row, std::string_view text) {
  console_.GotoXY(column, row);
  console_.Write(text);
}

void Screen::WriteAt(int column, int row, std::string_view text, std::uint8_t attribute) {
  console_.SetTextAttribute(attribute);
  WriteAt(column, row, text);
}

void Screen::WriteLineAt(int column, int row, std::string_view text, std::uint8_t attribute) {
  console_.SetTextAttribute(attribute);
  console_.GotoXY(column, row);
  console_.WriteLn(text);
}

void Screen::PlaceCursor(int column, int row) { console_.GotoXY(column, row); }

int Screen::CursorColumn() const { return console_.WhereX(); }

int Screen::CursorRow() const { return console_.WhereY(); }

void Screen::TextColor(int color) { console_.TextColor(color); }

std::uint8_t Screen::ReadKey() { return console_.ReadKey(); }

std::string NumberText(std::int32_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  return digits;
}

std::string IntText(std::int16_t value) { return std::to_string(value); }

}  // namespace fi::ui
