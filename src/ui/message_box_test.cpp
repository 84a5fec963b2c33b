/*
 * Runs the message boxes on a scripted keyboard and compares what was on the screen at each key
 * with cell positions and colours worked out by hand. A test queues its keys first, since the box
 * call returns only after it has read a Return; it then checks the pages the backend kept, the
 * returned button number or the recorded exit code. Page columns and rows count from 0, whereas
 * the console's windows and cursor moves count from 1. The later tests cover the key loop, the
 * restoring of the caller's screen state and the clipping of oversized input.
 */
#include "ui/message_box.hpp"

#include <gtest/gtest.h>

#include "dos/cp437.hpp"
#include "ui/test_support.hpp"

using namespace fi::literals;
using fi::console::CellChar;
using fi::console::Console;
using fi::console::Key;
using fi::console::MakeCell;
using fi::console::Page;
using fi::ui::Screen;
using namespace fi::ui::testing;

namespace {

// Background in the high nibble, text colour in the low one: yellow on blue here, light grey on
// blue for the other buttons.
constexpr std::uint8_t kHighlighted = 0x1E;
constexpr std::uint8_t kPlainButton = 0x17;

// The order of the members matters: the console is built on the backend, and the screen on the
// console and the shutdown, so each must be declared after what it uses.
struct BoxTest : ::testing::Test {
  KeyBackend backend;
  Console console{backend};
  RecordingShutdown shutdown;
  Screen screen{console, shutdown};
  // The page as it stood when the first key was read, so the box is complete but no key has acted
  // on it yet. at(0) throws if no key was read.
  const Page& shown() { return backend.shownAtKey.at(0); }

  void Keys(std::initializer_list<Key> keys) {
    for (auto k : keys) backend.Add(k);
  }
  // The box frame drawn single-line in white on red.
  void ExpectFrame(const Page& page, int left, int top, int right, int bottom) {
    EXPECT_EQ(CellAt(page, left, top), MakeCell(0xDA, 0x4F));
    EXPECT_EQ(CellAt(page, right, top), MakeCell(0xBF, 0x4F));
    EXPECT_EQ(CellAt(page, left, bottom), MakeCell(0xC0, 0x4F));
    EXPECT_EQ(CellAt(page, right, bottom), MakeCell(0xD9, 0x4F));
    // The far corner of the shadow, two columns right of the frame and one row below it. This
    // holds only while bottom + 1 lies above row 24, because the status line is drawn after the
    // shadow and would cover it.
    EXPECT_EQ(AttrAt(page, right + 2, bottom + 1), 0x07);
  }
};

TEST_F(BoxTest, AskAllCorrectLayout) {
  Scribble(console);
  Keys({Return()});
  EXPECT_TRUE(fi::ui::AskAllCorrect(screen, 16));
  const Page& p = shown();
  // The text has 22 characters and two buttons take 11 * 2 - 2 = 20, so w is 22: left is 39 - 28 /
  // 2 = 25, right 25 + 28 = 53 and bottom 16 + 1 + 5 = 22.
  ExpectFrame(p, 25, 16, 53, 22);
  EXPECT_EQ(TextAt(p, 18, 28, 49), "Alle Eingaben korrekt?");
  EXPECT_EQ(AttrAt(p, 28, 18), 0x4F);
  EXPECT_EQ(TextAt(p, 20, 29, 36), "   JA   ");
  EXPECT_EQ(TextAt(p, 20, 40, 47), "  NEIN  ");
  for (int c = 29; c <= 36; ++c) EXPECT_EQ(AttrAt(p, c, 20), kHighlighted);
  for (int c = 40; c <= 47; ++c) EXPECT_EQ(AttrAt(p, c, 20), kPlainButton);
  EXPECT_EQ(CellAt(p, 37, 20), MakeCell(0xDC, 0x40));
  EXPECT_EQ(CellAt(p, 48, 20), MakeCell(0xDC, 0x40));
  // The lower shadow is shifted one column to the right of its label: the label on 29..36 has it
  // on 30..37, which leaves 29 and 38 as plain box interior.
  for (int c : {30, 37, 41, 48}) EXPECT_EQ(CellAt(p, c, 21), MakeCell(0xDF, 0x40)) << c;
  EXPECT_EQ(CellAt(p, 29, 21), MakeCell(' ', 0x4F));
  EXPECT_EQ(CellAt(p, 38, 21), MakeCell(' ', 0x4F));
  // The status line while the box waits, and the cursor at the top-left.
  const std::string status = " \x1B\x1A TAB Anwahl   RETURN Anwahl bestätigen"_cp;
  EXPECT_EQ(TextAt(p, 24, 0, static_cast<int>(status.size()) - 1), status);
  // Each "~" switches the colour and takes up no cell, so the highlight covers columns 1..6 and
  // starts again at 17 with RETURN.
  EXPECT_EQ(AttrAt(p, 1, 24), 0x74);
  EXPECT_EQ(AttrAt(p, 5, 24), 0x74);
  EXPECT_EQ(AttrAt(p, 7, 24), 0x70);
  EXPECT_EQ(AttrAt(p, 16, 24), 0x70);
  EXPECT_EQ(AttrAt(p, 17, 24), 0x74);
  EXPECT_EQ(backend.cursorAtKey.at(0).column, 0);
  EXPECT_EQ(backend.cursorAtKey.at(0).row, 0);
}

TEST_F(BoxTest, ConfirmCancelLayoutAndAnswers) {
  Keys({Return()});
  fi::ui::ConfirmCancel(screen);  // NEIN returns
  EXPECT_EQ(shutdown.endedWith, -1);
  const Page& p = shown();
  ExpectFrame(p, 13, 8, 66, 14);
  EXPECT_EQ(TextAt(p, 10, 16, 62), "Wollen Sie wirklich die Installation abbrechen?");
  EXPECT_EQ(TextAt(p, 12, 29, 36), "   JA   ");
  EXPECT_EQ(AttrAt(p, 29, 12), kPlainButton);
  EXPECT_EQ(TextAt(p, 12, 40, 47), "  NEIN  ");
  EXPECT_EQ(AttrAt(p, 40, 12), kHighlighted);

  // NEIN is preselected, so one step to the left is needed to reach JA.
  Keys({Extended(fi::console::kScanLeft), Return()});
  try {
    fi::ui::ConfirmCancel(screen);
    ADD_FAILURE() << "JA must end the run";
  } catch (const fi::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, fi::kExitCancelled);
  }
  EXPECT_EQ(shutdown.endedWith, fi::kExitCancelled);
  EXPECT_EQ(screen.SavedScreens(), 0);  // the box was gone before the end
}

TEST_F(BoxTest, AbortBadScriptLayoutAndEnd) {
  // With a single button both moves wrap back to it, so it must stay highlighted on all three
  // pages.
  Keys({Extended(fi::console::kScanRight), Char('\t'), Return()});
  try {
    fi::ui::AbortBadScript(screen);
  } catch (const fi::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, fi::kExitError);
  }
  EXPECT_EQ(shutdown.endedWith, fi::kExitError);
  ASSERT_EQ(backend.shownAtKey.size(), 3u);  // moving keys do not close the box
  const Page& p = shown();
  ExpectFrame(p, 21, 8, 57, 15);
  EXPECT_EQ(TextAt(p, 10, 24, 53), "Fehlerhafte Installationsdatei");
  EXPECT_EQ(TextAt(p, 11, 24, 53), "Installation wird abgebrochen!");
  EXPECT_EQ(TextAt(p, 13, 35, 42), "   OK   ");
  for (const Page& q : backend.shownAtKey) EXPECT_EQ(AttrAt(q, 35, 13), kHighlighted);
}

TEST_F(BoxTest, KeyHandling) {
  const Key left = Extended(fi::console::kScanLeft);
  const Key right = Extended(fi::console::kScanRight);
  struct Case {
    const char* name;
    std::string buttons;
    std::vector<Key> keys;
    int defaultButton;
    int expected;
  };
  const std::string three = "   JA     NEIN  WEITER  ";
  // Letters count as moves because the box compares characters and scan codes alike: from button
  // 1, M, M, K goes 2, 3, 2.
  const Case cases[] = {
      {"Left on the first gives the last", "   JA     NEIN  ", {left}, 1, 2},
      {"Right on the last wraps", "   JA     NEIN  ", {right}, 2, 1},
      {"Tab on the last wraps", "   JA     NEIN  ", {Char('\t')}, 2, 1},
      {"K and M as Left and Right", three, {Char('M'), Char('M'), Char('K')}, 1, 2},
      {"K wraps", three, {Char('K')}, 1, 3},
      {"Esc, Up, Down, lower-case k and Shift-Tab do nothing",
       three,
       {Char('\x1B'), Extended(fi::console::kScanUp), Extended(fi::console::kScanDown), Char('k'),
        Extended(0x0F), Char(' ')},
       2,
       2},
      {"one button stays", "   OK   ", {left, right, Char('\t')}, 1, 1},
      {"a bar of nine characters is one button", "  ENDE   ", {right, left}, 1, 1},
      {"a default beyond the bar is the last button", "   JA     NEIN  ", {}, 7, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto k : c.keys) backend.Add(k);
    backend.Add(Return());
    // Emptied for each case so that the count below covers this box alone: one page per queued
    // key, an extended key included, plus one for the Return.
    backend.shownAtKey.clear();
    EXPECT_EQ(fi::ui::MessageBox(screen, "Frage", c.buttons, c.defaultButton), c.expected);
    EXPECT_EQ(backend.shownAtKey.size(), c.keys.size() + 1);
  }
  // A nine-character bar draws one button: the ninth character is nowhere.
  backend.Add(Return());
  backend.shownAtKey.clear();
  fi::ui::MessageBox(screen, "Frage", "  ENDE  X", 1);
  for (int c = 0; c < 80; ++c) {
    for (int r = 0; r < 24; ++r) EXPECT_NE(CellChar(CellAt(shown(), c, r)), 'X');
  }
}

TEST_F(BoxTest, EverythingIsRestoredAfterwards) {
  Scribble(console);
  // A window, colour and cursor unlike those the box sets for itself, so that a value it failed to
  // put back would show.
  console.Window(5, 4, 60, 18);
  console.SetTextAttribute(0x2A);
  console.GotoXY(9, 6);
  const Page before = console.video().visible();
  const auto cursor = console.ScreenCursor();
  Keys({Char('\t'), Return()});
  EXPECT_EQ(fi::ui::MessageBox(screen, "Eins| |Drei|", "   JA     NEIN  ", 1), 2);
  EXPECT_EQ(console.video().visible(), before);
  EXPECT_EQ(console.TextAttribute(), 0x2A);
  const auto w = console.Window();
  EXPECT_EQ(w.left, 5);
  EXPECT_EQ(w.top, 4);
  EXPECT_EQ(w.right, 60);
  EXPECT_EQ(w.bottom, 18);
  EXPECT_EQ(console.ScreenCursor().column, cursor.column);
  EXPECT_EQ(console.ScreenCursor().row, cursor.row);
  EXPECT_EQ(screen.SavedScreens(), 0);

  // Four lines (the trailing "|" adds an empty one): rows 9..12 of a box 7..16.
  const Page& p = shown();
  EXPECT_EQ(CellAt(p, 26, 7), MakeCell(0xDA, 0x4F));
  EXPECT_EQ(CellAt(p, 26, 16), MakeCell(0xC0, 0x4F));
  EXPECT_EQ(TextAt(p, 9, 37, 40), "Eins");
  EXPECT_EQ(TextAt(p, 11, 37, 40), "Drei");
  EXPECT_EQ(TextAt(p, 12, 27, 51), std::string(25, ' '));
}

TEST_F(BoxTest, OversizedBoxesStayOnTheScreen) {
  std::string text;
  for (int i = 0; i < 14; ++i) text += std::string(90, static_cast<char>('a' + i)) + "|";
  // A copy of all pages, taken before either box opens. With nothing else saved, a box stores the
  // screen in page 1, so pages 2 to 7 must come out unchanged.
  const auto hidden = console.video().pages;
  backend.Add(Return());
  backend.Add(Return());
  // 100 / 8 gives 12 labels, cut to 6, and the text is cut to 70 columns by 10 lines. The corner
  // (70, 20) moves to column 80 - 3 - 76 = 1 and row 24 - 1 - 15 = 8.
  fi::ui::MessageBoxAt(screen, text, std::string(100, 'B'), 1, 70, 20, 4);
  fi::ui::MessageBox(screen, text, "   OK   ", 1);
  for (std::size_t p = 2; p < 8; ++p) EXPECT_EQ(console.video().pages[p], hidden[p]);
  // Ten lines of 70 characters: centred, the box spans columns 1..77, rows 4..19.
  const Page& p = backend.shownAtKey.at(1);
  EXPECT_EQ(CellAt(p, 1, 4), MakeCell(0xDA, 0x4F));
  EXPECT_EQ(CellAt(p, 77, 19), MakeCell(0xD9, 0x4F));
  EXPECT_EQ(TextAt(p, 6, 4, 73), std::string(70, 'a'));
  EXPECT_EQ(TextAt(p, 15, 4, 73), std::string(70, 'j'));
  // Six buttons at most, and the given corner moved back so the shadow ends
  // on column 79 (and row 24, which the status line then takes).
  const Page& q = backend.shownAtKey.at(0);
  EXPECT_EQ(CellAt(q, 1, 8), MakeCell(0xDA, 0x4F));
  EXPECT_EQ(CellAt(q, 77, 23), MakeCell(0xD9, 0x4F));
  EXPECT_EQ(AttrAt(q, 79, 23), 0x07);
  // The bar is 11 * 6 - 2 = 64 wide and starts at 1 + 3 + 35 - 32 = 7; the sixth label starts 55
  // columns further on, at 62, and ends at 69.
  EXPECT_EQ(CellAt(q, 7, 21), MakeCell('B', kHighlighted));
  EXPECT_EQ(CellAt(q, 69, 21), MakeCell('B', kPlainButton));
  EXPECT_EQ(CellAt(q, 70, 21), MakeCell(0xDC, 0x40));
  EXPECT_EQ(CellAt(q, 73, 21), MakeCell(' ', 0x4F));
}

}  // namespace
