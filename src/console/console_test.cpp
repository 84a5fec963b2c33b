/*
 * Drives a Console through text output, window, colour and mode calls and compares its page,
 * cursor and attribute with expected values. The output cases share one table, and each runs on a
 * new Console over a screen prepared the same way, so no case sees what another left. The backend
 * only counts bells; the rest is read back from the Console itself. The last test leaves the
 * console and checks the conversion between UTF-8 and code page 437.
 */
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dos/cp437.hpp"

using namespace fi::console;
using namespace fi::literals;

namespace {

// Counts what the text-output service asks of the screen; the real backends
// cannot tell a test how often the bell rang.
class RecordingBackend : public Backend {
 public:
  void Present(const Page&, Cursor) override {}
  // Returns at once, so a key read would not block a test; the cases in this file read none.
  Key WaitKey(const Page&, Cursor) override { return CharKey('x'); }
  bool BreakPending() override { return false; }
  void Pause(int) override {}
  void Beep() override { ++beeps; }
  void Suspend() override {}
  void Resume() override {}
  void Finish(const Page&, Cursor, int) override {}
  int beeps = 0;
};

// Every case runs in the window columns 3–6, rows 2–4 (1-based: 4 columns,
// 3 rows) over a screen of '.' in 07h, written in 1Fh. The expected picture
// is the window with a margin of one cell around it; a '.' must still be 07h,
// every other cell must carry 1Fh (written or blanked in the text attribute).
struct TextCase {
  const char* name;
  std::function<void(Console&)> run;
  std::vector<std::string> picture;  // columns 1–6, rows 0–4, 0-based
  // Expected WhereX and WhereY: 1-based and relative to the window, unlike the 0-based screen
  // cells of the picture.
  int whereX, whereY;
  int beeps = 0;
};

// The window with its margin in 0-based screen cells: window columns 3–6 are cells 2–5, so the
// picture spans 1–6; rows 2–4 are 1–3, so it spans 0–4.
constexpr int kLeft = 1, kTop = 0, kWidth = 6, kHeight = 5;

// Takes characters only, the attributes are compared separately. Cells are addressed on the whole
// screen, so output that leaves the window shows in the margin.
std::vector<std::string> Picture(const Console& con) {
  std::vector<std::string> rows;
  for (int r = kTop; r < kTop + kHeight; ++r) {
    std::string row;
    for (int c = kLeft; c < kLeft + kWidth; ++c) row += static_cast<char>(CellChar(con.video().at(c, r)));
    rows.push_back(row);
  }
  return rows;
}

TEST(Console, TextOutputInsideTheWindow) {
  // A full line wraps right after its fourth character, not before the fifth. Twelve letters
  // therefore fill the 4 by 3 window and scroll it at once, leaving the cursor at 1,3 on a blank
  // line; with fourteen, m and n land on that line and the cursor ends at 3,3. The case with
  // control characters gives its string lengths, 4 and 6, because a literal read up to its
  // terminator would stop at the \x00.
  const std::vector<TextCase> cases = {
      {"wraps at the right edge",
       [](Console& c) { c.Write("abcdef"); },
       {"......", ".abcd.", ".ef...", "......", "......"},
       3,
       2},
      {"scrolls at the bottom and blanks the new line",
       [](Console& c) { c.Write("abcdefghijklmn"); },
       {"......", ".efgh.", ".ijkl.", ".mn  .", "......"},
       3,
       3},
      {"the last cell of the window scrolls at once",
       [](Console& c) { c.Write("abcdefghijkl"); },
       {"......", ".efgh.", ".ijkl.", ".    .", "......"},
       1,
       3},
      {"carriage return goes to the left edge",
       [](Console& c) { c.Write("abc\rX"); },
       {"......", ".Xbc..", "......", "......", "......"},
       2,
       1},
      {"line feed goes down in the same column",
       [](Console& c) { c.Write("ab\ncd"); },
       {"......", ".ab...", "...cd.", "......", "......"},
       1,
       3},
      {"line feed at the bottom scrolls",
       [](Console& c) { c.Write("ab\r\ncd\r\nef\r\ngh"); },
       {"......", ".cd...", ".ef...", ".gh  .", "......"},
       3,
       3},
      {"WriteLn ends with a line break",
       [](Console& c) {
         c.WriteLn("ab");
         c.Write("c");
       },
       {"......", ".ab...", ".c....", "......", "......"},
       2,
       2},
      {"backspace stops at the left edge",
       [](Console& c) { c.Write("\bab\b\b\bX"); },
       {"......", ".Xb...", "......", "......", "......"},
       2,
       1},
      {"backspace does not go back to the line above",
       [](Console& c) { c.Write("abcd\bX"); },
       {"......", ".abcd.", ".X....", "......", "......"},
       2,
       2},
      {"bell beeps and writes nothing",
       [](Console& c) { c.Write("a\ab\a"); },
       {"......", ".ab...", "......", "......", "......"},
       3,
       1,
       2},
      {"other control characters are glyphs",
       [](Console& c) { c.Write(std::string("\x01\x00\x1A\x1B", 4)); },
       {"......", std::string(".\x01\x00\x1A\x1B.", 6), "......", "......", "......"},
       1,
       2},
      {"ClrEol blanks to the right edge and keeps the cursor",
       [](Console& c) {
         // GotoXY goes back to the b, so b, c and d are blanked: the cell under the cursor is
         // included, while the a before it and the row below stay.
         c.Write("abcdef");
         c.GotoXY(2, 1);
         c.ClrEol();
       },
       {"......", ".a   .", ".ef...", "......", "......"},
       2,
       1},
      {"ClrScr blanks the window only",
       [](Console& c) {
         // The letters leave the cursor at 3,2, so the expected 1,1 shows that ClrScr also moves
         // it home.
         c.Write("abcdef");
         c.ClrScr();
       },
       {"......", ".    .", ".    .", ".    .", "......"},
       1,
       1},
      {"GotoXY inside the window",
       [](Console& c) {
         c.GotoXY(3, 2);
         c.Write("Z");
       },
       {"......", "......", "...Z..", "......", "......"},
       4,
       2},
      {"GotoXY outside the window is ignored",
       [](Console& c) {
         // A valid move first; each of the four calls after it breaks one limit (x 5 of 4, y 4 of
         // 3, x 0, y 0). Z at 2,2 shows that a refused call changes neither coordinate, not even
         // the valid one.
         c.GotoXY(2, 2);
         c.GotoXY(5, 1);
         c.GotoXY(1, 4);
         c.GotoXY(0, 1);
         c.GotoXY(1, 0);
         c.Write("Z");
       },
       {"......", "......", "..Z...", "......", "......"},
       3,
       2},
      {"windows off the screen or inverted are ignored",
       [](Console& c) {
         // An accepted Window call would move the cursor to its own corner, so Z at 2,2 shows that
         // none took effect. The limits broken are left 0, right 81, bottom 26, left 5 past right
         // 4, and top 6 past bottom 5.
         c.GotoXY(2, 2);
         c.Window(0, 1, 10, 5);
         c.Window(1, 1, 81, 25);
         c.Window(1, 1, 80, 26);
         c.Window(5, 5, 4, 6);
         c.Window(5, 6, 6, 5);
         c.Write("Z");
       },
       {"......", "......", "..Z...", "......", "......"},
       3,
       2},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    RecordingBackend backend;
    Console con(backend);
    con.video().visible().fill(MakeCell('.', 0x07));
    // Also puts the cursor at the window's 1,1, where each case starts.
    con.Window(3, 2, 6, 4);
    con.SetTextAttribute(0x1F);
    tc.run(con);
    EXPECT_EQ(Picture(con), tc.picture);
    for (int r = kTop; r < kTop + kHeight; ++r) {
      for (int c = kLeft; c < kLeft + kWidth; ++c) {
        const Cell cell = con.video().at(c, r);
        // No case writes a dot itself, so a dot must be an untouched cell; a blank left in 07h
        // fails here although the picture cannot show it.
        EXPECT_EQ(CellAttr(cell), CellChar(cell) == '.' ? 0x07 : 0x1F) << "cell " << c << "," << r;
      }
    }
    EXPECT_EQ(con.WhereX(), tc.whereX);
    EXPECT_EQ(con.WhereY(), tc.whereY);
    EXPECT_EQ(backend.beeps, tc.beeps);
  }
}

TEST(Console, WindowMovesTheCursorAndPositionsAreRelative) {
  RecordingBackend backend;
  Console con(backend);
  con.Window(10, 5, 20, 8);
  EXPECT_EQ(con.ScreenCursor().column, 9);
  EXPECT_EQ(con.ScreenCursor().row, 4);
  // The far corner of an 11 by 4 window: column 10 + 11 - 1 = 20 and row 5 + 4 - 1 = 8, which are
  // 19 and 7 when counted from 0.
  con.GotoXY(11, 4);
  EXPECT_EQ(con.WhereX(), 11);
  EXPECT_EQ(con.WhereY(), 4);
  EXPECT_EQ(con.ScreenCursor().column, 19);
  EXPECT_EQ(con.ScreenCursor().row, 7);
  con.Window(1, 1, 80, 25);
  con.GotoXY(80, 25);
  con.Write("x");  // the last cell of the screen scrolls the whole screen
  // The x went to 0-based row 24 and the scroll took it up to 23, while the cursor stays on the
  // last row.
  EXPECT_EQ(CellChar(con.video().at(79, 23)), 'x');
  EXPECT_EQ(con.WhereY(), 25);
}

TEST(Console, ColoursFollowTheBlinkAndModuloRules) {
  struct Case {
    int value;
    std::uint8_t before;
    bool foreground;
    std::uint8_t after;
  };
  // Bits 0–3 are the foreground, 4–6 the background, 7 the blink. Colour 20 on 17h sets 80h, keeps
  // 10h and takes 4 from the low bits: 94h. Background 9 on 1Eh is 9 mod 8 = 1, so nothing
  // changes.
  const Case cases[] = {
      {14, 0x17, true, 0x1E},                              // background stays
      {14, 0x9E, true, 0x1E},                              // 0–15 clears the blink bit
      {16 + 4, 0x17, true, 0x94},                          // above 15: blink and the low four bits
      {31, 0x17, true, 0x9F},     {9, 0x1E, false, 0x1E},  // backgrounds are taken modulo 8
      {4, 0x9E, false, 0xCE},                              // blink and foreground stay
      {7, 0x0F, false, 0x7F},
  };
  for (const auto& c : cases) {
    RecordingBackend backend;
    Console con(backend);
    con.SetTextAttribute(c.before);
    if (c.foreground) {
      con.TextColor(c.value);
    } else {
      con.TextBackground(c.value);
    }
    EXPECT_EQ(con.TextAttribute(), c.after)
        << std::hex << int{c.before} << (c.foreground ? " fg " : " bg ") << std::dec << c.value;
  }
}

TEST(Console, TextModeClearsAndResets) {
  RecordingBackend backend;
  Console con(backend);
  con.Window(5, 5, 10, 10);
  con.SetTextAttribute(0x4F);
  con.Write("abc");
  con.TextMode();
  // This cell held the a written at the window corner 5,5; it must now be a blank in 07h, not in
  // the 4Fh set before.
  EXPECT_EQ(con.video().at(4, 4), MakeCell(' ', 0x07));
  EXPECT_EQ(con.Window().left, 1);
  EXPECT_EQ(con.Window().bottom, 25);
  EXPECT_EQ(con.WhereX(), 1);
  EXPECT_EQ(con.WhereY(), 1);
}

TEST(Cp437, LiteralsConvertAtCompileTime) {
  constexpr auto text = "Lösche: █°"_cp;
  // One byte for each character: ö and ° take two bytes in UTF-8 and █ three, so 14 bytes become
  // 10.
  static_assert(text.size == 10);
  EXPECT_EQ(std::string(text), std::string("L\x94sche: \xDB\xF8"));
  EXPECT_EQ(fi::cp437::ToUtf8("\xDB\x94"), "█ö");
  // The expected literal is split after \x9A because a hex escape takes all hex digits that
  // follow, and the b is one.
  EXPECT_EQ(fi::cp437::FromUtf8("Übersicht ■"), std::string("\x9A"
                                                            "bersicht \xFE"));
}

}  // namespace
