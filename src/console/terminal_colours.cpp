#include "console/terminal_colours.hpp"

#include <algorithm>

#include "console/palette.hpp"

namespace fi::console {

namespace {

// DOS colour order (blue, green, cyan, red…) against the terminal's (red,
// green, yellow, blue…).
constexpr std::array<int, 8> kTerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kYellow = 14;
constexpr int kBlue = 1;

// Without colours there are two shades. A cell is reversed where its DOS
// background is light and its text darker: the light grey bars (the status
// line, the chosen menu entry, the drive letters not chosen). A dark
// background stays dark, so a black shadow on red does not turn into a
// light bar. The chosen button differs from the others only by its text
// (yellow against light grey, both on blue), which no shade order can show:
// yellow on blue is reversed too.
bool ReversedWithoutColour(int foreground, int background) {
  if (foreground == kYellow && background == kBlue) return true;
  return Lightness(background) * 2 > Lightness(15) && Lightness(foreground) < Lightness(background);
}

}  // namespace

ColourDepth ChooseColourDepth(bool hasColours, int colours, int pairs) {
  if (!hasColours || colours < 8 || pairs < 2) return ColourDepth::kNone;
  return colours >= 16 ? ColourDepth::kSixteen : ColourDepth::kEight;
}

Rendition RenditionOf(std::uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  Rendition r;
  r.blink = (attribute & 0x80) != 0;
  const bool bright = (foreground & 8) != 0;
  switch (depth) {
    case ColourDepth::kSixteen:
      r.foreground = kTerminalColour[static_cast<std::size_t>(foreground & 7)] + (bright ? 8 : 0);
      r.background = kTerminalColour[static_cast<std::size_t>(background)];
      break;
    case ColourDepth::kEight:
      // Most eight-colour terminals, the Linux console among them, show bold
      // text in the bright colour.
      r.foreground = kTerminalColour[static_cast<std::size_t>(foreground & 7)];
      r.background = kTerminalColour[static_cast<std::size_t>(background)];
      r.bold = bright;
      break;
    case ColourDepth::kNone:
      r.bold = bright;
      r.reverse = ReversedWithoutColour(foreground, background);
      break;
  }
  return r;
}

ColourPairs::ColourPairs(int pairs) {
  const int usable = std::clamp(pairs, 1, kCombinations + 1);
  combinationOf_.assign(static_cast<std::size_t>(usable), -1);
  users_.assign(static_cast<std::size_t>(usable), 0);
}

ColourPairs::Grant ColourPairs::Acquire(int foreground, int background) {
  const int combination = foreground * 8 + background;
  int& pair = pairOf_[static_cast<std::size_t>(combination)];
  if (pair != 0) {
    ++users_[static_cast<std::size_t>(pair)];
    return {pair, false};
  }
  // A pair never defined first, then one whose colours no cell shows any more.
  int chosen = 0;
  for (int p = 1; p < static_cast<int>(users_.size()) && chosen == 0; ++p) {
    if (combinationOf_[static_cast<std::size_t>(p)] < 0) chosen = p;
  }
  for (int p = 1; p < static_cast<int>(users_.size()) && chosen == 0; ++p) {
    if (users_[static_cast<std::size_t>(p)] == 0) chosen = p;
  }
  if (chosen == 0) return {};
  const int previous = combinationOf_[static_cast<std::size_t>(chosen)];
  if (previous >= 0) pairOf_[static_cast<std::size_t>(previous)] = 0;
  combinationOf_[static_cast<std::size_t>(chosen)] = combination;
  users_[static_cast<std::size_t>(chosen)] = 1;
  pair = chosen;
  return {chosen, true};
}

void ColourPairs::Release(int pair) {
  if (pair <= 0 || pair >= static_cast<int>(users_.size())) return;
  if (users_[static_cast<std::size_t>(pair)] > 0) --users_[static_cast<std::size_t>(pair)];
}

}  // namespace fi::console
