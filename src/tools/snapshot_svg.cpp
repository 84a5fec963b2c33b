#include "tools/snapshot_svg.hpp"

#include <cstdio>

#include "console/palette.hpp"
#include "dos/cp437.hpp"

namespace fi::tools {

namespace {

std::string Colour(int colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", console::kTextPalette[static_cast<std::size_t>(colour & 15)]);
  return text;
}

std::string Escape(char32_t cp) {
  switch (cp) {
    case U'&':
      return "&amp;";
    case U'<':
      return "&lt;";
    case U'>':
      return "&gt;";
    default:
      return cp437::EncodeUtf8(cp);
  }
}

}  // namespace

std::string SnapshotSvg(const console::Snapshot& s) {
  using console::kColumns;
  using console::kRows;
  const int width = kColumns * kSvgCellWidth;
  const int height = kRows * kSvgCellHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
                    " " + std::to_string(height) + "\">\n" +
                    "<style>text{font-family:'DejaVu Sans Mono',Consolas,monospace;font-size:14px;"
                    "white-space:pre}</style>\n";
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns;) {
      const int bg = (s.Attribute(col, row) >> 4) & 7;
      int end = col;
      while (end < kColumns && ((s.Attribute(end, row) >> 4) & 7) == bg) ++end;
      out += "<rect x=\"" + std::to_string(col * kSvgCellWidth) + "\" y=\"" +
             std::to_string(row * kSvgCellHeight) + "\" width=\"" +
             std::to_string((end - col) * kSvgCellWidth) + "\" height=\"" + std::to_string(kSvgCellHeight) +
             "\" fill=\"" + Colour(bg) + "\"/>\n";
      col = end;
    }
  }
  // Each glyph is centred in its cell and fitted to the cell's width, glyph
  // shapes included: with the default lengthAdjust only the spacing is
  // fitted, and a font whose glyphs are wider than the cell (or a fallback
  // font for the box-drawing characters) draws them across the cell's
  // edges, the first column's left of the picture.
  const std::string half = kSvgCellWidth % 2 == 0 ? "" : ".5";
  for (int row = 0; row < kRows; ++row) {
    const std::u32string& glyphs = s.glyphs[static_cast<std::size_t>(row)];
    for (int col = 0; col < kColumns; ++col) {
      const char32_t cp =
          col < static_cast<int>(glyphs.size()) ? glyphs[static_cast<std::size_t>(col)] : U' ';
      if (cp == U' ' || cp == 0x00A0) continue;
      out += "<text x=\"" + std::to_string(col * kSvgCellWidth + kSvgCellWidth / 2) + half + "\" y=\"" +
             std::to_string(row * kSvgCellHeight + 12) + "\" fill=\"" + Colour(s.Attribute(col, row) & 0x0F) +
             "\" text-anchor=\"middle\" textLength=\"" + std::to_string(kSvgCellWidth) +
             "\" lengthAdjust=\"spacingAndGlyphs\">" + Escape(cp) + "</text>\n";
    }
  }
  out += "</svg>\n";
  return out;
}

}  // namespace fi::tools
