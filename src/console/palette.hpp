#pragma once
// The sixteen colours of the colour text screen as the VGA showed them
// (0xRRGGBB), in the DOS order: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8–15 their bright halves.
#include <array>
#include <cstdint>

namespace fi::console {

inline constexpr std::array<std::uint32_t, 16> kTextPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Relative lightness of a palette colour, 0 (black) to 10000 (white), with
// the Rec. 709 weights of red, green and blue.
constexpr int Lightness(int colour) {
  const std::uint32_t rgb = kTextPalette[static_cast<std::size_t>(colour & 15)];
  const auto r = static_cast<int>((rgb >> 16) & 0xFF);
  const auto g = static_cast<int>((rgb >> 8) & 0xFF);
  const auto b = static_cast<int>(rgb & 0xFF);
  return (2126 * r + 7152 * g + 722 * b) / 255;
}

}  // namespace fi::console
