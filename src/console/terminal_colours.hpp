#pragma once
// How a DOS attribute byte is shown on a terminal that has sixteen colours,
// eight, or none, and the colour pairs handed out for it. Pure: the terminal
// backend asks curses for the counts and applies the result.
#include <array>
#include <cstdint>
#include <vector>

namespace fi::console {

enum class ColourDepth {
  kNone,     // monochrome: bold and reverse video only
  kEight,    // eight colours: the bright foregrounds are the dark ones in bold
  kSixteen,  // sixteen or more: every text colour has its own
};

// From what curses reports: has_colors(), COLORS and COLOR_PAIRS.
ColourDepth ChooseColourDepth(bool hasColours, int colours, int pairs);

struct Rendition {
  // Terminal colour numbers (ANSI order: 0 black, 1 red, 2 green, 3 yellow,
  // 4 blue, 5 magenta, 6 cyan, 7 white; 8–15 the bright ones), or -1 for the
  // terminal's own colours.
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  friend bool operator==(const Rendition&, const Rendition&) = default;
};

Rendition RenditionOf(std::uint8_t attribute, ColourDepth depth);

// Colour pairs given out as cells need them, each shared by every cell of
// the same colours and free for other colours once no cell on the screen
// uses it. A fixed table of all combinations needs 65 pairs with eight
// colours and 129 with sixteen (pair 0 is the terminal's own), one more than
// xterm, screen and the Linux console have; a screen uses a dozen.
class ColourPairs {
 public:
  // pairs: the terminal's COLOR_PAIRS; pairs 1 to pairs − 1 are given out.
  explicit ColourPairs(int pairs);

  struct Grant {
    int pair = 0;         // 0: every pair is in use by other colours
    bool define = false;  // the pair must be (re)defined with these colours first
  };
  // One more cell with these colours (a Rendition's foreground 0–15 and
  // background 0–7).
  Grant Acquire(int foreground, int background);
  // One cell fewer with the colours of this pair; pair 0 is ignored.
  void Release(int pair);

 private:
  static constexpr int kCombinations = 16 * 8;
  std::array<int, kCombinations> pairOf_{};  // by foreground × 8 + background; 0: none
  std::vector<int> combinationOf_;           // by pair; -1: not defined yet
  std::vector<int> users_;                   // by pair
};

}  // namespace fi::console
