/*
 * Checks the screen layer by drawing through a real Console and reading the cells of page 0 back
 * as character and attribute. The backend underneath only records: pauses count the steps of the
 * opening animation, presents show that something was displayed. Most tests draw over a known
 * page, a blank one or a scribbled one, and compare with a copy taken beforehand, so stray writes
 * are found as well as missing ones. Coordinates given to Screen are 0-based and inclusive, while
 * the console's text window and cursor are 1-based, which is why expected values differ by one
 * between the two.
 */
#include "ui/screen.hpp"

#include <gtest/gtest.h>

#include "dos/cp437.hpp"
#include "ui/test_support.hpp"

using namespace fi::literals;
using fi::console::CellAttr;
using fi::console::CellChar;
using fi::console::Console;
using fi::console::MakeCell;
using fi::console::Page;
using fi::ui::FrameStyle;
using fi::ui::IntText;
using fi::ui::NumberText;
using fi::ui::Screen;
using fi::ui::WindowStyle;
using namespace fi::ui::testing;

namespace {

// Declaration order matters: console is built on backend, and screen on console and shutdown, so
// each must stand before its user. Googletest makes a new fixture for each test, so the stack of
// saved screens and the recorded pauses start empty.
struct ScreenTest : ::testing::Test {
  KeyBackend backend;
  Console console{backend};
  RecordingShutdown shutdown;
  Screen screen{console, shutdown};
  // A reference to the live page, not a snapshot. A test that needs the earlier state copies it
  // into a Page before it draws.
  const Page& page() { return console.video().visible(); }
};

// The expected counts follow (smaller side - 1) div 2: a side of 3 or 4 gives 1, the 25 rows of
// the full screen give 12, and rows 0 to 23 give 11.
TEST_F(ScreenTest, ExplodeAreaSteps) {
  struct Case {
    int left, top, right, bottom;
    std::size_t steps;
  };
  const Case cases[] = {
      {10, 5, 10, 20, 0}, {10, 5, 11, 20, 0}, {10, 5, 40, 6, 0},  // smaller side 1 or 2
      {10, 5, 12, 20, 1}, {10, 5, 13, 20, 1}, {10, 5, 40, 8, 1},  // 3 or 4
      {0, 0, 79, 24, 12}, {0, 0, 79, 23, 11},                     // full screen, main window
      {10, 10, 5, 20, 0},                                         // corners the wrong way round
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << "-" << c.right << "," << c.bottom);
    // Each case needs a blank page. Otherwise the last one would find at column 10, row 10 the '#'
    // left by the full-screen fills.
    console.TextMode();
    backend.pauses.clear();
    screen.ExplodeArea(c.left, c.top, c.right, c.bottom, MakeCell('#', 0x4E));
    EXPECT_EQ(backend.pauses.size(), c.steps);
    for (int ms : backend.pauses) EXPECT_EQ(ms, 30);
    // The outermost ring is never filled; the ring just inside it is the last step.
    EXPECT_EQ(CellChar(page()[static_cast<std::size_t>(c.top * 80 + c.left)]), ' ');
    // Without a step nothing is filled, so there is no inner ring to look at.
    if (c.steps > 0) {
      EXPECT_EQ(CellAt(page(), c.left + 1, c.top + 1), MakeCell('#', 0x4E));
      EXPECT_EQ(CellAt(page(), c.right - 1, c.bottom - 1), MakeCell('#', 0x4E));
      EXPECT_EQ(CellChar(CellAt(page(), c.right, c.bottom)), ' ');
    }
  }
}

// A second Screen on the same console, differing only in noDelay. The cell at 1,1 belongs to the
// last step, so finding it filled shows the animation ran to its end without a pause.
TEST_F(ScreenTest, ExplodeAreaWithoutDelayStillFillsEveryStep) {
  Screen quick(console, shutdown, true);
  quick.ExplodeArea(0, 0, 79, 23, MakeCell(' ', 0x1F));
  EXPECT_TRUE(backend.pauses.empty());
  EXPECT_EQ(CellAt(page(), 1, 1), MakeCell(' ', 0x1F));
  EXPECT_EQ(CellAt(page(), 0, 0), MakeCell(' ', 0x07));
}

TEST_F(ScreenTest, FillAreaClipsToTheScreen) {
  // A copy of the neighbouring page, where a fill running past row 24 could end up.
  Page hidden = console.video().pages[1];
  screen.FillArea(-300, -7, 500, 900, MakeCell('x', 0x12));
  for (auto cell : page()) ASSERT_EQ(cell, MakeCell('x', 0x12));
  EXPECT_EQ(console.video().pages[1], hidden);
  screen.FillArea(20, 10, 10, 5, MakeCell('y', 0x34));  // nothing for reversed corners
  for (auto cell : page()) ASSERT_EQ(cell, MakeCell('x', 0x12));
}

TEST_F(ScreenTest, MainWindowFrameAndCentredTitle) {
  // Twelve and thirteen characters both start at column 34: 0 + 1 + 78 div 2 - 6, since half of
  // either length is 6 after integer division.
  for (const std::string title : {" ABCDEFGHIJ ", " ABCDEFGHIJK "}) {
    SCOPED_TRACE(title);
    console.TextMode();
    EXPECT_EQ(screen.OpenWindow(0, 0, 79, 23,
                                {.frame = FrameStyle::kDouble,
                                 .background = 1,
                                 .textColor = 15,
                                 .frameColor = 15,
                                 .explode = true,
                                 .title = title}),
              1);
    EXPECT_EQ(TextAt(page(), 0, 34, 34 + static_cast<int>(title.size()) - 1), title);
    EXPECT_EQ(CellAt(page(), 33, 0), MakeCell(0xCD, 0x1F));
    EXPECT_EQ(CellAt(page(), 0, 0), MakeCell(0xC9, 0x1F));
    EXPECT_EQ(CellAt(page(), 79, 0), MakeCell(0xBB, 0x1F));
    EXPECT_EQ(CellAt(page(), 0, 12), MakeCell(0xBA, 0x1F));
    EXPECT_EQ(CellAt(page(), 40, 12), MakeCell(' ', 0x1F));
    EXPECT_EQ(CellAt(page(), 0, 23), MakeCell(0xC8, 0x1F));
    EXPECT_EQ(CellAt(page(), 79, 23), MakeCell(0xBC, 0x1F));
    EXPECT_EQ(CellAt(page(), 40, 24), MakeCell(' ', 0x07));  // the status row is left free
    // Text and frame colour are both 15 here, so the title leaves the same attribute as the
    // interior: 1 * 16 + 15 = 0x1F.
    EXPECT_EQ(console.TextAttribute(), 0x1F);
  }
}

TEST_F(ScreenTest, ShadowChangesAttributesOnly) {
  // Scribbled characters run from '!' to 'z' and are never blank, so a shadow that wrote blanks
  // instead of attributes would show.
  Scribble(console);
  const Page before = page();
  screen.OpenWindow(
      3, 2, 76, 21,
      {.frame = FrameStyle::kSingle, .background = 7, .textColor = 15, .frameColor = 14, .shadow = true});
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const bool window = column >= 3 && column <= 76 && row >= 2 && row <= 21;
      // For a window from 3,2 to 76,21 the shadow takes columns 77 and 78 from row 3 down, and row
      // 22 from column 5 to 78. Row 22 thus also holds the corner where both strips meet.
      const bool shadow = (row >= 3 && row <= 21 && (column == 77 || column == 78)) ||
                          (row == 22 && column >= 5 && column <= 78);
      const auto was = CellAt(before, column, row);
      const auto now = CellAt(page(), column, row);
      // The window's own cells are redrawn, characters included, so the comparison with the old
      // page does not apply to them; three samples follow the loop.
      if (window) continue;
      SCOPED_TRACE(::testing::Message() << "column " << column << " row " << row);
      ASSERT_EQ(CellChar(now), CellChar(was));
      ASSERT_EQ(CellAttr(now), shadow ? 0x07 : CellAttr(was));
    }
  }
  EXPECT_EQ(CellAt(page(), 3, 2), MakeCell(0xDA, 0x7E));
  EXPECT_EQ(CellAt(page(), 76, 21), MakeCell(0xD9, 0x7E));
  EXPECT_EQ(CellAt(page(), 4, 3), MakeCell(' ', 0x7F));
}

TEST_F(ScreenTest, ATitleLongerThanTheTopEdgeIsCutToIt) {
  // The main window with a title of 80 characters and its blanks, and a
  // help window over it with an entry name of 80: each title ends at its
  // own right corner, and the help's leaves the main window's row alone.
  const std::string name(80, 'N');
  // 82 characters, against 78 cells between the corners of the main window and 70 between those of
  // the panel at columns 4 to 75.
  const std::string title = " " + name + " ";
  screen.OpenWindow(0, 0, 79, 23, fi::ui::MainWindowStyle(title));
  EXPECT_EQ(TextAt(page(), 0), "\xC9" + title.substr(0, 78) + "\xBB");
  const Page before = page();
  screen.OpenPanel(4, 2, 75, 5, fi::ui::kGreen, title);
  EXPECT_EQ(TextAt(page(), 2, 4, 75), "\xDA" + title.substr(0, 70) + "\xBF");
  // The cells beside the panel on its top row. The panel's shadow starts one row lower, so even
  // columns 76 and 77 must be unchanged here.
  for (int column : {0, 1, 2, 3, 76, 77, 78, 79})
    EXPECT_EQ(CellAt(page(), column, 2), CellAt(before, column, 2)) << column;
  screen.ClosePanel();
  // As long as the edge, and one character shorter: centred as ever.
  screen.OpenWindow(10, 10, 20, 12, {.title = "123456789"});
  // The literal is split because a hex escape takes in every hex digit after it; "\xDA1" would be
  // read as one number.
  EXPECT_EQ(TextAt(page(), 10, 10, 20),
            "\xDA"
            "123456789\xBF");
  // Eight characters in nine cells start at 10 + 1 + 9 div 2 - 4 = 11, so the spare frame cell
  // falls on the right.
  screen.OpenWindow(10, 10, 20, 12, {.title = "12345678"});
  EXPECT_EQ(TextAt(page(), 10, 10, 20),
            "\xDA"
            "12345678\xC4\xBF");
}

TEST_F(ScreenTest, StyleZeroFrameInInteriorColoursTitleInFrameColour) {
  screen.OpenWindow(10, 5, 30, 9,
                    {.frame = FrameStyle::kNone,
                     .background = 2,
                     .textColor = 11,
                     .frameColor = 14,
                     .fillChar = '\xB1',
                     .title = "ab"});
  // Frame cells are blanks in the interior's colours, 2 * 16 + 11 = 0x2B, and do not take
  // fillChar.
  EXPECT_EQ(CellAt(page(), 10, 5), MakeCell(' ', 0x2B));
  EXPECT_EQ(CellAt(page(), 30, 9), MakeCell(' ', 0x2B));
  EXPECT_EQ(CellAt(page(), 10, 7), MakeCell(' ', 0x2B));
  EXPECT_EQ(CellAt(page(), 11, 7), MakeCell(0xB1, 0x2B));  // the fill character in the fifth place
  // Title from column 10 + 1 + 19 div 2 - 1 = 19.
  EXPECT_EQ(CellAt(page(), 19, 5), MakeCell('a', 0x2E));
  EXPECT_EQ(CellAt(page(), 20, 5), MakeCell('b', 0x2E));
  EXPECT_EQ(console.TextAttribute(), 0x2E);
}

// A title is written by the console's text output, which moves the cursor; with none, the cursor
// stays and TextAttribute remains the interior's, 3 * 16 + 12 = 0x3C.
TEST_F(ScreenTest, EmptyTitleLeavesAttributeAndCursor) {
  console.GotoXY(7, 4);
  screen.OpenWindow(10, 5, 30, 9,
                    {.frame = FrameStyle::kSingle, .background = 3, .textColor = 12, .frameColor = 14});
  EXPECT_EQ(console.TextAttribute(), 0x3C);
  EXPECT_EQ(console.WhereX(), 7);
  EXPECT_EQ(console.WhereY(), 4);
}

TEST_F(ScreenTest, WindowsOffTheScreenAreClipped) {
  const auto hidden = console.video().pages;
  const std::string longTitle(200, 'T');
  WindowStyle style{.textColor = 15, .frameColor = 15, .explode = true, .shadow = true, .title = longTitle};
  style.frame = FrameStyle::kDouble;
  screen.OpenWindow(60, 20, 120, 40, style);
  style.frame = FrameStyle::kSingle;
  screen.OpenWindow(-40, -3, 10, 3, style);
  style.explode = false;
  // Only the top edge is on the screen, in row 24; the rest lies below.
  screen.OpenWindow(30, 24, 50, 26, style);
  style = {.background = 4, .textColor = 15, .frameColor = 15, .explode = true, .shadow = true, .title = "x"};
  // Some 60000 rows would mean about 30000 steps, 15 minutes at 30 ms each, so steps wholly off
  // the screen must not pause. The limit below covers all the windows of this test together.
  screen.OpenWindow(-30000, -30000, 30000, 30000, style);
  for (int p = 1; p < 8; ++p)
    EXPECT_EQ(console.video().pages[static_cast<std::size_t>(p)], hidden[static_cast<std::size_t>(p)]);
  // The huge rectangle paused only for the steps that changed the screen.
  EXPECT_LE(backend.pauses.size(), 200u);
  EXPECT_EQ(CellAt(page(), 40, 12), MakeCell(' ', 0x4F));
}

TEST_F(ScreenTest, PushDrawPopRestoresEveryCell) {
  Scribble(console);
  const Page before = page();
  screen.PushScreen();
  screen.OpenWindow(3, 2, 76, 21,
                    {.frame = FrameStyle::kSingle,
                     .background = 7,
                     .textColor = 15,
                     .frameColor = 14,
                     .explode = true,
                     .shadow = true,
                     .title = "x"});
  // The status line lies outside the window and its shadow, so the saved page must cover row 24 as
  // well.
  screen.ShowStatusLine("~abc~");
  screen.PopScreen();
  EXPECT_EQ(page(), before);
  EXPECT_EQ(screen.SavedScreens(), 0);
  screen.PopScreen();  // nothing saved: nothing happens
  EXPECT_EQ(page(), before);
}

TEST_F(ScreenTest, MoreThanSevenSavedScreensComeBackInOrder) {
  std::vector<Page> layers;
  // Ten saves fill the seven video pages and put three more in memory. Each layer has its own
  // character and attribute, so a swapped order cannot pass.
  for (int i = 0; i < 10; ++i) {
    screen.FillArea(0, 0, 79, 24, MakeCell(static_cast<std::uint8_t>('0' + i), static_cast<std::uint8_t>(i)));
    layers.push_back(page());
    screen.PushScreen();
  }
  EXPECT_EQ(screen.SavedScreens(), 10);
  screen.FillArea(0, 0, 79, 24, MakeCell('z', 0x70));
  for (int i = 9; i >= 0; --i) {
    screen.PopScreen();
    ASSERT_EQ(page(), layers[static_cast<std::size_t>(i)]) << "layer " << i;
  }
}

TEST_F(ScreenTest, PanelInteriorIsTheWindowAndClosingRestoresIt) {
  console.Window(2, 3, 60, 20);
  console.SetTextAttribute(0x4A);
  Scribble(console);
  const Page before = page();
  screen.OpenPanel(5, 3, 74, 10, 7, "");
  const auto window = console.Window();
  // Column 5 is the frame, so the interior starts at 0-based column 6, which the console counts as
  // 7. The right frame at 74 makes the last interior column 73, counted as 74; the rows go the
  // same way.
  EXPECT_EQ(window.left, 7);
  EXPECT_EQ(window.right, 74);
  EXPECT_EQ(window.top, 5);
  EXPECT_EQ(window.bottom, 10);
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 1);
  EXPECT_EQ(console.TextAttribute(), 0x7F);
  EXPECT_EQ(CellAt(page(), 5, 3), MakeCell(0xDA, 0x7E));
  // Slot 1 took the window in force before the panel, kept 0-based: left 2 becomes 1 and bottom 20
  // becomes 19.
  EXPECT_EQ(console.video().savedWindows[1].left, 1);
  EXPECT_EQ(console.video().savedWindows[1].bottom, 19);

  // A panel in a panel, with a title, and back out again.
  screen.OpenPanel(10, 5, 60, 15, 1, " Info ");
  // The title leaves the frame colour behind, yellow on blue, whereas the untitled panel above
  // left the text colour.
  EXPECT_EQ(console.TextAttribute(), 0x1E);
  EXPECT_EQ(console.Window().left, 12);
  screen.ClosePanel();
  EXPECT_EQ(console.Window().left, 7);
  EXPECT_EQ(console.Window().bottom, 10);

  screen.ClosePanel();
  EXPECT_EQ(page(), before);
  const auto back = console.Window();
  EXPECT_EQ(back.left, 2);
  EXPECT_EQ(back.top, 3);
  EXPECT_EQ(back.right, 60);
  EXPECT_EQ(back.bottom, 20);
  EXPECT_EQ(console.TextAttribute(), 0x1E);  // colours are the caller's business
}

TEST_F(ScreenTest, PanelsBeyondTheVideoPagesKeepTheirWindows) {
  for (int i = 0; i < 9; ++i) {
    // Each panel has its own left edge, so the restored window tells which slot it came from. The
    // eighth and ninth saves lie beyond the video pages.
    screen.OpenPanel(i, i, 79 - i - 2, 23 - i, 7, "");
  }
  for (int i = 8; i >= 0; --i) {
    screen.ClosePanel();
    // Closing panel i brings back the window of panel i - 1, whose left is (i - 1) + 2; closing
    // the first brings back the full screen, starting at 1.
    const int expected = i == 0 ? 1 : (i - 1) + 2;
    ASSERT_EQ(console.Window().left, expected) << "panel " << i;
  }
}

TEST_F(ScreenTest, StatusLineHighlight) {
  struct Case {
    std::string text, chars, attrs;  // attrs: '.' 70h, 'r' 74h, for the first cells
  };
  // A tilde switches the highlight and takes no cell. An unclosed one lasts to the end of the text
  // but not into the padding, and two in a row cancel out. The padding also wipes what a longer
  // earlier line left.
  const Case cases[] = {
      {"~F1~ Hilfe", "F1 Hilfe  ", "rr........"},
      {"ab~cd", "abcd      ", "..rr......"},
      {"~~x", "x  ", "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    screen.ShowStatusLine(c.text);
    EXPECT_EQ(TextAt(page(), 24, 0, static_cast<int>(c.chars.size()) - 1), c.chars);
    for (std::size_t i = 0; i < c.attrs.size(); ++i) {
      EXPECT_EQ(AttrAt(page(), static_cast<int>(i), 24), c.attrs[i] == 'r' ? 0x74 : 0x70) << "cell " << i;
    }
    EXPECT_EQ(CellAt(page(), 79, 24), MakeCell(' ', 0x70));
  }
  screen.ShowStatusLine("\x18\x19 " + std::string(100, 'y'));  // glyphs as they are, cut at 80 cells
  EXPECT_EQ(CellAt(page(), 0, 24), MakeCell(0x18, 0x70));
  EXPECT_EQ(CellAt(page(), 79, 24), MakeCell('y', 0x70));
  // A scroll would have moved the status line up into this row.
  EXPECT_EQ(CellAt(page(), 0, 23), MakeCell(' ', 0x07));
}

TEST_F(ScreenTest, DirectWritesAreShownWithoutAKeyRead) {
  // Tells whether draw caused at least one Present; how many is left open.
  auto shows = [&](auto&& draw) {
    const int before = backend.presents;
    draw();
    return backend.presents > before;
  };
  EXPECT_TRUE(shows([&] { screen.FillArea(0, 0, 5, 5, MakeCell('a', 0x1F)); }));
  EXPECT_TRUE(shows([&] {
    // saveScreen puts a screen on the stack, which gives the PopScreen below something to restore.
    screen.OpenWindow(1, 1, 20, 8,
                      {.frame = FrameStyle::kSingle,
                       .background = 1,
                       .textColor = 15,
                       .frameColor = 15,
                       .saveScreen = true});
  }));
  EXPECT_TRUE(shows([&] { screen.ShowStatusLine("~x~"); }));
  EXPECT_TRUE(shows([&] { screen.PopScreen(); }));
  EXPECT_TRUE(backend.shownAtKey.empty());
}

TEST(NumberText, Formats) {
  // The sign counts towards the width, so only one blank is added.
  EXPECT_EQ(NumberText(-5, 3), " -5");
  EXPECT_EQ(NumberText(123456, 3), "123456");
  EXPECT_EQ(NumberText(654321, 9), "   654321");
  EXPECT_EQ(NumberText(0, 0), "0");
  // Written as a subtraction because 2147483648 does not fit a 32-bit int. The value itself has no
  // positive counterpart in 32 bits, so a conversion that negates first would overflow.
  EXPECT_EQ(NumberText(-2147483647 - 1, 1), "-2147483648");
  EXPECT_EQ(IntText(-32768), "-32768");
  EXPECT_EQ(IntText(7), "7");
}

}  // namespace
