/*
 * Tests the code page 437 conversions and the console's window handling, using a backend that
 * shows nothing and answers each key request with 'x'.
 */
#include "platform/console.hpp"

#include <gtest/gtest.h>

#include "platform/cp437.hpp"

using namespace fi::platform;
using namespace fi::literals;

namespace {
class NullBackend : public Backend {
 public:
  void Present(const Page&, Cursor) override {}
  Key WaitKey(const Page&, Cursor) override { return Key{'x', 0, false}; }
  bool BreakPending() override { return false; }
  void Pause(int) override {}
  void Beep() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finish(const Page&, Cursor, int) override {}
};
}  // namespace

TEST(Cp437, LiteralsConvertAtCompileTime) {
  constexpr auto text = "Lösche: █°"_cp;
  static_assert(text.size == 10);
  EXPECT_EQ(std::string(text), std::string("L\x94sche: \xDB\xF8"));
  EXPECT_EQ(fi::cp437::ToUtf8("\xDB\x94"), "█ö");
  // The literal is split because a hex escape would otherwise swallow the following "be" as more
  // digits.
  EXPECT_EQ(fi::cp437::FromUtf8("Übersicht ■"), std::string("\x9A" "bersicht \xFE"));
}

TEST(Console, WrapsAndScrollsInsideTheWindow) {
  NullBackend backend;
  Console con(backend);
  con.Window(3, 2, 6, 3);  // 4 columns, 2 rows
  con.SetTextAttribute(0x1F);
  // Ten characters in a 4 by 2 window need a third row, which scrolls the first away. Window and
  // cursor count from 1, video().at from 0.
  con.Write("abcdefghij");
  // "abcd" was scrolled away, "efgh" is on the top row, "ij" below it.
  EXPECT_EQ(CellChar(con.video().at(2, 1)), 'e');
  EXPECT_EQ(CellChar(con.video().at(2, 2)), 'i');
  EXPECT_EQ(CellAttr(con.video().at(4, 2)), 0x1F);  // blanked in the text attribute
  EXPECT_EQ(con.WhereX(), 3);
  EXPECT_EQ(con.WhereY(), 2);
}
