#include "dialogs/option_menu.hpp"

#include <algorithm>

#include "console/console.hpp"
#include "dos/cp437.hpp"
#include "script/menu_section.hpp"
#include "ui/message_box.hpp"
#include "ui/screen.hpp"

namespace fi::dialogs {

namespace {

using namespace fi::literals;

constexpr int kMenuLeft = 5, kMenuTop = 3, kMenuRight = 74;
constexpr int kHelpLeft = 4, kHelpTop = 2, kHelpRight = 75;
constexpr std::size_t kBarWidth = script::kBarNameMax + 1;
// The edge between the corners less the title's leading blank.
static_assert(kMenuRight - kMenuLeft - 1 - 1 == script::kMenuTitleMax);
static_assert(kHelpRight - kHelpLeft - 1 - 1 == script::kHelpTitleMax);
// The interior less its first column, where no help line is written.
static_assert(kHelpRight - kHelpLeft - 1 - 1 == script::kHelpLineMax);
constexpr int kMaxHelpLines = script::kEntryLinesShown;
// A help window ends on row 23 at the lowest: row 24 is the status line.
static_assert(kHelpTop + kMaxHelpLines + 1 == ui::Screen::kStatusRow - 1);

std::uint8_t ReadCode(ui::Screen& screen) {
  // One byte carries both characters and scan codes: H, P and ";" typed
  // on the keyboard are taken for UP, DOWN and F1.
  std::uint8_t code = screen.ReadKey();
  if (code == 0) code = screen.ReadKey();
  return code;
}

void ShowHelp(ui::Screen& screen, const script::MenuSection& menu, int entry) {
  const int first = menu.entryStart[static_cast<std::size_t>(entry)];
  const int m = std::min<int>(menu.entryStart[static_cast<std::size_t>(entry) + 1] - first, kMaxHelpLines);
  const std::string& name = menu.lines[static_cast<std::size_t>(first)];
  screen.OpenPanel(kHelpLeft, kHelpTop, kHelpRight, m + 3, ui::kGreen, " " + name + " ");
  screen.ShowStatusLine("                       ~Bitte eine beliebige Taste drücken~"_cp.view());
  screen.TextColor(ui::kWhite);
  for (int row = 2; row <= m - 1; ++row)
    screen.WriteAt(2, row, menu.lines[static_cast<std::size_t>(first + row - 1)]);
  ReadCode(screen);
  screen.ClosePanel();
  screen.ShowStatusLine(MenuStatusText());
}

}  // namespace

std::string MenuStatusText() {
  return "  ~F1~ Hilfe   ~\x18\x19~ anwählen   ~RETURN~ Anwahl bestätigen   ~ESC~ Programmabbruch"_cp;
}

std::vector<console::Key> MenuAnswerKeys(int highlighted, int answer, int count) {
  std::vector<console::Key> keys(static_cast<std::size_t>(((answer - highlighted) % count + count) % count),
                                 console::ExtendedKey(console::kScanDown));
  keys.push_back(console::kEnterKey);
  return keys;
}

std::int16_t OptionMenu(script::Context& context, std::string_view label, std::int16_t current,
                        script::OptionKind kind) {
  ui::Screen& screen = context.screen;
  const script::MenuSection menu = script::ReadMenuSection(context.run.script, label);
  if (menu.status != script::MenuStatus::kOk) ui::AbortBadScript(screen);
  const int c = menu.EntryCount();
  if (c == 0) return -1;

  screen.OpenPanel(kMenuLeft, kMenuTop, kMenuRight, c + 4, ui::MenuStyle(" " + menu.title + " "));
  screen.ShowStatusLine(MenuStatusText());
  // A highlight the menu does not have (a caller's slip) starts on the first
  // entry rather than on no bar at all.
  int h = current >= 0 && current < c ? current : 0;
  if (const auto answer = context.run.answers.entry[static_cast<std::size_t>(kind)]; answer && *answer < c)
    screen.Answer(MenuAnswerKeys(h, *answer, c));
  for (;;) {
    for (int e = 0; e < c; ++e) {
      std::string bar =
          " " + menu.lines[static_cast<std::size_t>(menu.entryStart[static_cast<std::size_t>(e)])];
      bar.resize(kBarWidth, ' ');
      screen.WriteAt(
          2, e + 1, bar,
          e == h ? ui::Attribute(ui::kBlue, ui::kLightGrey) : ui::Attribute(ui::kYellow, ui::kMagenta));
    }
    const std::uint8_t code = ReadCode(screen);
    if (code == console::kScanUp) {
      h = h == 0 ? c - 1 : h - 1;
    } else if (code == console::kScanDown) {
      h = h == c - 1 ? 0 : h + 1;
    } else if (code == console::kScanF1) {
      ShowHelp(screen, menu, h);
    } else if (code == console::kCharEsc) {
      ui::ConfirmCancel(screen);
    } else if (code == console::kCharReturn) {
      break;
    }
  }
  screen.ClosePanel();
  screen.FillArea(0, ui::Screen::kStatusRow, console::kColumns - 1, ui::Screen::kStatusRow, 0x7020);
  context.run.optionName[static_cast<std::size_t>(kind)] =
      menu.lines[static_cast<std::size_t>(menu.entryStart[static_cast<std::size_t>(h)])];
  ++context.run.shownMenuCount;
  return static_cast<std::int16_t>(h);
}

}  // namespace fi::dialogs
