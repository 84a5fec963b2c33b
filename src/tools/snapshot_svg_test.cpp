#include "tools/snapshot_svg.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "dos/cp437.hpp"

namespace fi::tools {
namespace {

using console::kColumns;
using console::kRows;

// A snapshot whose every cell holds a glyph: the double frame of the main
// window around a fill of letters, so the first and last columns and rows
// all have something to draw.
console::Snapshot FullScreen() {
  console::Page page{};
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const bool left = col == 0, right = col == kColumns - 1, top = row == 0, bottom = row == kRows - 1;
      std::uint8_t ch = static_cast<std::uint8_t>('A' + (row + col) % 26);
      if (left || right) ch = 0xBA;  // ║
      if (top || bottom) ch = 0xCD;  // ═
      if (top && left) ch = 0xC9;
      if (top && right) ch = 0xBB;
      if (bottom && left) ch = 0xC8;
      if (bottom && right) ch = 0xBC;
      page[console::CellIndex(col, row)] = console::MakeCell(ch, 0x1F);
    }
  }
  const auto parsed = console::ParseSnapshots(console::RenderSnapshot(page, {0, 0}, 1, "key"));
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.snapshots.at(0);
}

std::map<std::string, std::string> Attributes(const std::string& element) {
  std::map<std::string, std::string> attributes;
  static const std::regex kAttribute(R"re(([a-zA-Z-]+)="([^"]*)")re");
  for (auto it = std::sregex_iterator(element.begin(), element.end(), kAttribute);
       it != std::sregex_iterator(); ++it) {
    attributes[(*it)[1]] = (*it)[2];
  }
  return attributes;
}

TEST(SnapshotSvg, EveryGlyphIsDrawnInsideItsCellAndTheViewBox) {
  const std::string svg = SnapshotSvg(FullScreen());
  const double width = kColumns * kSvgCellWidth;
  const double height = kRows * kSvgCellHeight;
  const auto root = Attributes(svg.substr(0, svg.find('>')));
  ASSERT_EQ(root.at("viewBox"), "0 0 720 400");

  static const std::regex kText(R"(<text([^>]*)>([^<]*)</text>)");
  int glyphs = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kText); it != std::sregex_iterator();
       ++it, ++glyphs) {
    auto a = Attributes((*it)[1]);
    const std::string where = (*it)[0];
    // Only with the glyph shapes fitted too does textLength bound what is
    // drawn; with the default, a glyph wider than its cell spills over.
    ASSERT_EQ(a["lengthAdjust"], "spacingAndGlyphs") << where;
    ASSERT_FALSE(a["textLength"].empty()) << where;
    const double x = std::stod(a.at("x"));
    const double y = std::stod(a.at("y"));
    const double length = std::stod(a["textLength"]);
    const std::string anchor = a.count("text-anchor") != 0 ? a["text-anchor"] : "start";
    const double left = anchor == "middle" ? x - length / 2 : anchor == "end" ? x - length : x;
    EXPECT_GE(left, 0) << where;
    EXPECT_LE(left + length, width) << where;
    EXPECT_GT(y, 0) << where;
    EXPECT_LT(y, height) << where;
    // The cell the glyph covers is the cell it stands for: columns in
    // order along each row, one glyph each.
    const int col = glyphs % kColumns;
    const int row = glyphs / kColumns;
    EXPECT_DOUBLE_EQ(left, col * kSvgCellWidth) << where;
    EXPECT_DOUBLE_EQ(length, kSvgCellWidth) << where;
    EXPECT_GT(y, row * kSvgCellHeight) << where;
    EXPECT_LT(y, (row + 1) * kSvgCellHeight) << where;
  }
  EXPECT_EQ(glyphs, kColumns * kRows);
}

TEST(SnapshotSvg, ColoursAndTextThatXmlReserves) {
  console::Page page{};
  page.fill(console::MakeCell(' ', 0x07));
  page[0] = console::MakeCell('<', 0x4E);  // yellow on red
  page[1] = console::MakeCell('&', 0x4E);
  const auto parsed = console::ParseSnapshots(console::RenderSnapshot(page, {0, 0}, 1, "key"));
  ASSERT_TRUE(parsed.ok());
  const std::string svg = SnapshotSvg(parsed.snapshots[0]);
  EXPECT_NE(svg.find(R"(<rect x="0" y="0" width="18" height="16" fill="#AA0000"/>)"), std::string::npos)
      << svg;
  EXPECT_NE(svg.find(R"(<rect x="18" y="0" width="702" height="16" fill="#000000"/>)"), std::string::npos);
  EXPECT_NE(
      svg.find(R"(fill="#FFFF55" text-anchor="middle" textLength="9" lengthAdjust="spacingAndGlyphs">&lt;<)"),
      std::string::npos);
  EXPECT_NE(svg.find(">&amp;</text>"), std::string::npos);
  // Blanks draw nothing but their background.
  std::size_t texts = 0;
  for (auto at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) ++texts;
  EXPECT_EQ(texts, 2U);
}

}  // namespace
}  // namespace fi::tools
