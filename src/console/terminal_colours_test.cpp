#include "console/terminal_colours.hpp"

#include <gtest/gtest.h>

#include <set>

namespace fi::console {
namespace {

TEST(ColourDepth, FollowsWhatTheTerminalHas) {
  struct Case {
    bool hasColours;
    int colours, pairs;
    ColourDepth depth;
  };
  const Case cases[] = {
      {true, 256, 65536, ColourDepth::kSixteen},  // xterm-256color
      {true, 88, 7744, ColourDepth::kSixteen},    // xterm-88color
      {true, 16, 256, ColourDepth::kSixteen},     // xterm-16color
      {true, 16, 64, ColourDepth::kSixteen},      // pairs are given out as needed
      {true, 8, 64, ColourDepth::kEight},         // xterm, screen, linux
      {false, -1, -1, ColourDepth::kNone},        // vt100
      {true, 2, 4, ColourDepth::kNone},
      {true, 8, 1, ColourDepth::kNone},  // only pair 0, the terminal's own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseColourDepth(c.hasColours, c.colours, c.pairs), c.depth) << c.colours << " " << c.pairs;
  }
}

TEST(Rendition, TheDosColoursInTheTerminalsOrder) {
  // DOS: black blue green cyan red magenta brown light-grey, then the bright
  // ones; terminals: black red green yellow blue magenta cyan white.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int colour = 0; colour < 16; ++colour) {
    const auto attr = static_cast<std::uint8_t>(colour | (colour & 7) << 4);
    const Rendition sixteen = RenditionOf(attr, ColourDepth::kSixteen);
    EXPECT_EQ(sixteen, (Rendition{expected[colour], expected[colour & 7], false, false, false})) << colour;
    const Rendition eight = RenditionOf(attr, ColourDepth::kEight);
    EXPECT_EQ(eight, (Rendition{expected[colour & 7], expected[colour & 7], colour >= 8, false, false}))
        << colour;
  }
  EXPECT_TRUE(RenditionOf(0x9E, ColourDepth::kSixteen).blink);
  EXPECT_TRUE(RenditionOf(0x9E, ColourDepth::kNone).blink);
}

TEST(Rendition, EverySelectionStaysVisibleAtEveryDepth) {
  struct Case {
    const char* what;
    std::uint8_t chosen, other;
    bool chosenReversed;  // without colour
  };
  const Case cases[] = {
      {"menu entry", 0x71, 0x5E, true},     // blue on light grey among yellow on magenta
      {"button", 0x1E, 0x17, true},         // yellow against light grey, both on blue
      {"drive letter", 0x1F, 0x70, false},  // white on blue among black on light grey
      {"path field label", 0x7F, 0x70, false},
  };
  for (const auto& c : cases) {
    for (const auto depth : {ColourDepth::kSixteen, ColourDepth::kEight, ColourDepth::kNone}) {
      EXPECT_NE(RenditionOf(c.chosen, depth), RenditionOf(c.other, depth)) << c.what;
    }
    const Rendition chosen = RenditionOf(c.chosen, ColourDepth::kNone);
    const Rendition other = RenditionOf(c.other, ColourDepth::kNone);
    EXPECT_EQ(chosen.reverse, c.chosenReversed) << c.what;
    EXPECT_NE(chosen.reverse, other.reverse) << c.what;
  }
}

TEST(Rendition, WithoutColourOnlyTheLightBarsAreReversed) {
  struct Case {
    const char* what;
    std::uint8_t attr;
    bool reversed;
  };
  const Case cases[] = {
      {"main window", 0x1F, false},     {"message box", 0x4F, false},   {"button shadow", 0x40, false},
      {"help panel", 0x2F, false},      {"window shadow", 0x07, false}, {"status line", 0x70, true},
      {"status highlight", 0x74, true}, {"summary panel", 0x5F, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RenditionOf(c.attr, ColourDepth::kNone).reverse, c.reversed) << c.what;
  EXPECT_TRUE(RenditionOf(0x1F, ColourDepth::kNone).bold);
  EXPECT_FALSE(RenditionOf(0x17, ColourDepth::kNone).bold);
}

TEST(ColourPairs, SameColoursShareOnePairDefinedOnce) {
  ColourPairs pairs(64);
  const auto first = pairs.Acquire(3, 5);
  EXPECT_TRUE(first.define);
  const auto second = pairs.Acquire(3, 5);
  EXPECT_EQ(second.pair, first.pair);
  EXPECT_FALSE(second.define);
  EXPECT_NE(pairs.Acquire(3, 4).pair, first.pair);
}

TEST(ColourPairs, APairIsReusedOnlyWhenNoCellShowsItsColours) {
  // 64 pairs: pair 0 is the terminal's own, 63 are given out, one fewer
  // than the 64 combinations of eight colours.
  ColourPairs pairs(64);
  std::set<int> given;
  for (int c = 0; c < 63; ++c) {
    const auto grant = pairs.Acquire(c / 8, c % 8);
    EXPECT_TRUE(grant.define);
    given.insert(grant.pair);
  }
  EXPECT_EQ(given.size(), 63U);
  EXPECT_EQ(*given.begin(), 1);
  EXPECT_EQ(*given.rbegin(), 63);
  // Every pair is on the screen: the last combination has none.
  EXPECT_EQ(pairs.Acquire(7, 7).pair, 0);
  // Colours 2/3 leave the screen: their pair goes to 7/7, redefined.
  const int freed = pairs.Acquire(2, 3).pair;  // a second user, then both leave
  pairs.Release(freed);
  pairs.Release(freed);
  const auto reused = pairs.Acquire(7, 7);
  EXPECT_EQ(reused.pair, freed);
  EXPECT_TRUE(reused.define);
  // 2/3 has lost its pair and finds none now.
  EXPECT_EQ(pairs.Acquire(2, 3).pair, 0);
  pairs.Release(0);  // a cell without a pair
}

TEST(ColourPairs, ManyPairsHoldEveryCombination) {
  ColourPairs pairs(65536);
  std::set<int> given;
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) given.insert(pairs.Acquire(fg, bg).pair);
  }
  EXPECT_EQ(given.size(), 128U);
  EXPECT_EQ(given.count(0), 0U);
}

}  // namespace
}  // namespace fi::console
