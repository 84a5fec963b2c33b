#include "ui/message_box.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dos/cp437.hpp"
#include "dos/program_end.hpp"

namespace fi::ui {

namespace {

using namespace fi::literals;
using console::kColumns;
using console::kRows;
using console::MakeCell;

constexpr std::size_t kLabelWidth = 8;
// Eleven cells per button (label, shadow, gap) fit 70 columns six times.
constexpr int kMaxButtons = 6;
constexpr std::uint8_t kLowerHalfBlock = 0xDC;
constexpr std::uint8_t kUpperHalfBlock = 0xDF;

// The lines of a box text. A box has room for ten lines of seventy
// characters; the DOS box drew whatever it was given and ran off the
// screen, so anything beyond that is cut here.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t bar = text.find('|');
    lines.push_back(text.substr(0, std::min(bar, text.size())).substr(0, kMaxBoxLineLength));
    if (bar == std::string_view::npos || lines.size() == kMaxBoxLines) break;
    text.remove_prefix(bar + 1);
  }
  return lines;
}

}  // namespace

int MessageBoxAt(Screen& screen, std::string_view text, std::string_view buttons, int defaultButton, int left,
                 int top, int background) {
  screen.NoteMessage(text);
  console::Console& console = screen.console();
  const std::uint8_t savedAttribute = console.TextAttribute();
  const console::TextWindow savedWindow = console.Window();
  const int savedX = console.WhereX();
  const int savedY = console.WhereY();
  console.Window(1, 1, kColumns, kRows);
  std::array<console::Cell, kColumns> statusLine{};
  for (int column = 0; column < kColumns; ++column) {
    statusLine[static_cast<std::size_t>(column)] = console.video().at(column, Screen::kStatusRow);
  }
  console.GotoXY(1, 1);

  const std::vector<std::string_view> lines = SplitLines(text);
  const int n = static_cast<int>(lines.size());
  int longest = 0;
  for (auto line : lines) longest = std::max(longest, static_cast<int>(line.size()));
  const int b = std::min(static_cast<int>(buttons.size() / kLabelWidth), kMaxButtons);
  const int barWidth = 11 * b - 2;
  const int w = std::max(longest, barWidth);
  if (left < 0) left = 39 - (w + 6) / 2;
  if (top < 0) top = 11 - (n + 5) / 2;
  // A box given a place where it or its shadow would leave the screen is
  // moved back onto it.
  left = std::min(left, kColumns - 1 - 2 - (w + 6));
  top = std::min(top, Screen::kStatusRow - 1 - (n + 5));
  left = std::max(left, 0);
  top = std::max(top, 0);
  const int right = left + w + 6;
  const int bottom = top + n + 5;

  screen.OpenWindow(left, top, right, bottom, MessageBoxStyle(background));
  for (int k = 1; k <= n; ++k) {
    const auto line = lines[static_cast<std::size_t>(k - 1)];
    console.GotoXY(left + 3 + w / 2 - static_cast<int>(line.size()) / 2 + 1, top + 1 + k + 1);
    console.WriteLn(line);
  }
  screen.ShowStatusLine(" ~\x1B\x1A TAB~ Anwahl   ~RETURN~ Anwahl bestätigen"_cp.view());

  const int buttonRow = bottom - 2;
  auto buttonColumn = [&](int i) { return left + 3 + w / 2 - barWidth / 2 + 11 * (i - 1); };
  const std::uint8_t shadow = Attribute(kBlack, background);
  for (int i = 1; i <= b; ++i) {
    screen.PutCell(buttonColumn(i) + 8, buttonRow, MakeCell(kLowerHalfBlock, shadow));
    for (int k = 1; k <= 8; ++k)
      screen.PutCell(buttonColumn(i) + k, bottom - 1, MakeCell(kUpperHalfBlock, shadow));
  }

  // A default outside the bar would leave no button highlighted and could be
  // returned although it names no button.
  int current = b > 0 ? std::clamp(defaultButton, 1, b) : 0;
  for (;;) {
    for (int i = 1; i <= b; ++i) {
      const auto label = buttons.substr(static_cast<std::size_t>(i - 1) * kLabelWidth, kLabelWidth);
      screen.PutText(buttonColumn(i), buttonRow, label,
                     i == current ? Attribute(kYellow, kBlue) : Attribute(kLightGrey, kBlue));
    }
    console.GotoXY(1, 1);
    std::uint8_t key = console.ReadKey();
    if (key == 0) key = console.ReadKey();
    if (key == console::kCharReturn) break;
    if (b == 0) continue;
    // Scan codes and characters are compared alike, so K and M move the
    // highlight as Left and Right do.
    if (key == console::kScanLeft) {
      current = current - 1 == 0 ? b : current - 1;
    } else if (key == console::kScanRight || key == console::kCharTab) {
      current = current + 1 > b ? 1 : current + 1;
    }
  }

  for (int column = 0; column < kColumns; ++column) {
    console.video().at(column, Screen::kStatusRow) = statusLine[static_cast<std::size_t>(column)];
  }
  screen.PopScreen();
  console.SetTextAttribute(savedAttribute);
  console.Window(savedWindow.left, savedWindow.top, savedWindow.right, savedWindow.bottom);
  console.GotoXY(savedX, savedY);
  console.Refresh();
  return current;
}

int MessageBox(Screen& screen, std::string_view text, std::string_view buttons, int defaultButton) {
  return MessageBoxAt(screen, text, buttons, defaultButton, -1, -1, kRed);
}

bool AskAllCorrect(Screen& screen, int top) {
  return MessageBoxAt(screen, "Alle Eingaben korrekt?", "   JA     NEIN  ", 1, -1, top, kRed) == 1;
}

void EndWithBox(Screen& screen, std::string_view text, std::string_view buttons) {
  MessageBox(screen, text, buttons, 1);
  screen.shutdown().End(kExitError);
  // Not reached: the compiler does not carry [[noreturn]] through a virtual
  // call, and the end of the run must not depend on every Shutdown keeping it.
  EndProgram(kExitError);
}

void AbortBadScript(Screen& screen) {
  EndWithBox(screen, "Fehlerhafte Installationsdatei|Installation wird abgebrochen!", "   OK   ");
}

void ConfirmCancel(Screen& screen) {
  if (MessageBox(screen, "Wollen Sie wirklich die Installation abbrechen?", "   JA     NEIN  ", 2) == 1) {
    screen.shutdown().End(kExitCancelled);
  }
}

}  // namespace fi::ui
