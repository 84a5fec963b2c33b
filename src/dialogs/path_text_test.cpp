#include "dialogs/path_text.hpp"

#include <gtest/gtest.h>

#include "dos/cp437.hpp"
#include "dos/upper_case.hpp"

namespace fi::dialogs {
namespace {

using namespace fi::literals;
using dos::UpCase;

TEST(PathTextTest, ValidPaths) {
  struct Case {
    const char* path;
    bool valid;
  };
  const Case cases[] = {
      {"\\", true},
      {"\\SPIELE", true},
      {"\\SPIELE\\VALDORIN\\GAME", true},
      {"\\ABCDEFGH.XYZ", true},
      {"\\ABCDEFGH.XYZ\\A", true},  // 12 characters in the middle too
      {"\\A.B\\C.", true},
      {"\\.X", true},
      {"", false},
      {"SPIELE", false},
      {"C:\\SPIELE", false},
      {"\\SPIELE\\", false},
      {"\\\\", false},
      {"\\A\\\\B", false},
      {"\\SPIELE/ALT", false},     // "/" is a character: one name of ten
      {"\\ABCDEFGHI.XY", false},   // 9 before the dot
      {"\\ABCDEFGH.WXYZ", false},  // 4 after it
      {"\\A.B.C", false},
      {"\\ABCDEFGHI", false},  // 9 without a dot
      {"\\ABCDEFGH", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathTextIsValid(c.path), c.valid);
  }
}

TEST(PathTextTest, PathCharactersAfterUpCase) {
  std::string accepted;
  for (int c = 1; c < 256; ++c) {
    const char ch = UpCase(static_cast<char>(c));
    if (IsPathCharacter(ch)) accepted.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(accepted, "-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(UpCase('a'), 'A');
  const std::string umlaut = "ä"_cp;
  EXPECT_EQ(UpCase(umlaut[0]), umlaut[0]);  // no umlaut is turned
}

TEST(PathTextTest, SummaryShortening) {
  const std::string p44 = "\\" + std::string(43, 'A');
  EXPECT_EQ(ShortenForSummary(p44), p44);
  const std::string p45 = "\\AAAA\\" + std::string(39, 'B');
  ASSERT_EQ(p45.size(), 45u);
  // Its last 45 characters are all of it: shortened, it grows to 49.
  EXPECT_EQ(ShortenForSummary(p45), "\\..." + p45);
  const std::string noSlash = "\\" + std::string(60, 'C');
  EXPECT_EQ(ShortenForSummary(noSlash), "\\..." + std::string(45, 'C'));
  const std::string deep = "\\SPIELE\\VALDORIN\\TEIL1\\DATEN\\GRAFIK\\HINTERGR\\EBENE2";
  EXPECT_EQ(ShortenForSummary(deep), "\\...\\VALDORIN\\TEIL1\\DATEN\\GRAFIK\\HINTERGR\\EBENE2");
  for (const auto& p : {p45, noSlash, deep}) {
    EXPECT_LE(ShortenForSummary(p).size(), 49u);
    EXPECT_EQ(ShortenForSummary(p).substr(0, 4), "\\...");
  }
}

TEST(PathTextTest, SearchProgressLine) {
  EXPECT_EQ(SearchProgressLine("\\GAMES\\"), "\\GAMES\\" + std::string(40, ' '));
  const std::string p44 = "\\" + std::string(42, 'A') + "\\";
  EXPECT_EQ(SearchProgressLine(p44), p44 + "   ");
  // 45 characters: the 44 before the trailing "\" from their first "\" on.
  const std::string p46 = "\\ABCD\\" + std::string(39, 'D') + "\\";
  EXPECT_EQ(SearchProgressLine(p46), "\\...\\" + std::string(39, 'D') + "   ");
  // The longest shortened text is 48 characters: the last one does not fit
  // behind column 2 and is left out.
  const std::string noSlash = "\\" + std::string(60, 'E') + "\\";
  EXPECT_EQ(SearchProgressLine(noSlash), "\\..." + std::string(43, 'E'));
  for (const auto& p : {p44, p46, noSlash}) EXPECT_EQ(SearchProgressLine(p).size(), kProgressWidth);
}

TEST(PathTextTest, EditViewOfShortPaths) {
  int viewStart = 1;
  const auto view = ShowEditViewText("\\SPIELE", 3, viewStart);
  EXPECT_EQ(view.text, "\\SPIELE ");
  EXPECT_EQ(view.cursorCell, 3);
  EXPECT_EQ(viewStart, 1);
}

TEST(PathTextTest, EditViewMovesOnePositionPerRedraw) {
  std::string path;
  for (char c = 'A'; c <= 'Z'; ++c) path += std::string("\\") + c + c;  // 78 characters
  const int length = static_cast<int>(path.size());
  int viewStart = 1;
  // Cursor at the end (entering the field): the view moves by one only.
  auto view = ShowEditViewText(path, length, viewStart);
  EXPECT_EQ(viewStart, 2);
  EXPECT_EQ(view.text, path.substr(1, 51) + " ");
  EXPECT_EQ(view.cursorCell, length - 1);  // beyond the field until the view catches up
  for (int redraw = 0; redraw < 100; ++redraw) view = ShowEditViewText(path, length, viewStart);
  EXPECT_EQ(viewStart, length - 45);
  EXPECT_EQ(view.cursorCell, 46);
  EXPECT_EQ(view.text, path.substr(static_cast<std::size_t>(viewStart - 1)) + " ");
  // Home: the view walks back while the cursor is near its left edge,
  // never below the first character.
  view = ShowEditViewText(path, 0, viewStart);
  EXPECT_EQ(viewStart, length - 46);
  for (int redraw = 0; redraw < 100; ++redraw) view = ShowEditViewText(path, 0, viewStart);
  EXPECT_EQ(viewStart, 1);
  EXPECT_EQ(view.cursorCell, 0);
  EXPECT_EQ(view.text, path.substr(0, 51) + " ");
  // Within 6 characters of the left edge the view follows back by one.
  viewStart = 10;
  ShowEditViewText(path, 14, viewStart);
  EXPECT_EQ(viewStart, 9);
  ShowEditViewText(path, 15, viewStart);
  EXPECT_EQ(viewStart, 9);
}

}  // namespace
}  // namespace fi::dialogs
