// snapshot-svg: draws one snapshot of a --snapshots file as an SVG picture of
// the 80×25 colour text screen, for the README.
// usage: snapshot-svg SNAPSHOTS N OUT.svg   (N counts from 1; 0 = the last)
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/cp437.hpp"
#include "platform/snapshot.hpp"

namespace {

// The sixteen colours of the colour text screen.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

std::string Escape(char32_t cp) {
  switch (cp) {
    case U'&':
      return "&amp;";
    case U'<':
      return "&lt;";
    case U'>':
      return "&gt;";
    default:
      return fi::cp437::EncodeUtf8(cp);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: snapshot-svg SNAPSHOTS N OUT.svg\n";
    return 64;
  }
  const auto parsed = fi::platform::ReadSnapshotFile(argv[1]);
  if (!parsed.ok() || parsed.snapshots.empty()) {
    std::cerr << "snapshot-svg: cannot read " << argv[1] << ": " << parsed.error << "\n";
    return 1;
  }
  const int n = std::stoi(argv[2]);
  if (n < 0 || n > static_cast<int>(parsed.snapshots.size())) {
    std::cerr << "snapshot-svg: no snapshot " << n << "\n";
    return 1;
  }
  const auto& s = parsed.snapshots[static_cast<std::size_t>(n == 0 ? parsed.snapshots.size() - 1 : n - 1)];
  std::ofstream out(argv[3]);
  const int width = fi::platform::kColumns * kCellWidth;
  const int height = fi::platform::kRows * kCellHeight;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\">\n"
      << "<style>text{font-family:'DejaVu Sans "
         "Mono',Consolas,monospace;font-size:14px;white-space:pre}</style>\n";
  for (int row = 0; row < fi::platform::kRows; ++row) {
    for (int col = 0; col < fi::platform::kColumns;) {
      const int bg = (s.Attribute(col, row) >> 4) & 7;
      int end = col;
      while (end < fi::platform::kColumns && ((s.Attribute(end, row) >> 4) & 7) == bg) ++end;
      out << "<rect x=\"" << col * kCellWidth << "\" y=\"" << row * kCellHeight << "\" width=\""
          << (end - col) * kCellWidth << "\" height=\"" << kCellHeight << "\" fill=\"" << kPalette[bg]
          << "\"/>\n";
      col = end;
    }
  }
  for (int row = 0; row < fi::platform::kRows; ++row) {
    const std::u32string& glyphs = s.glyphs[static_cast<std::size_t>(row)];
    for (int col = 0; col < fi::platform::kColumns; ++col) {
      const char32_t cp =
          col < static_cast<int>(glyphs.size()) ? glyphs[static_cast<std::size_t>(col)] : U' ';
      if (cp == U' ' || cp == 0x00A0) continue;
      const int fg = s.Attribute(col, row) & 0x0F;
      out << "<text x=\"" << col * kCellWidth << "\" y=\"" << row * kCellHeight + 12 << "\" fill=\""
          << kPalette[fg] << "\" textLength=\"" << kCellWidth << "\">" << Escape(cp) << "</text>\n";
    }
  }
  out << "</svg>\n";
  return out ? 0 : 1;
}
