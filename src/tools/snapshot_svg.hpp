#pragma once
// One snapshot of the screen drawn as an SVG picture of the 80×25 colour
// text screen, for the README.
#include <string>

#include "console/snapshot.hpp"

namespace fi::tools {

inline constexpr int kSvgCellWidth = 9;
inline constexpr int kSvgCellHeight = 16;

std::string SnapshotSvg(const console::Snapshot& snapshot);

}  // namespace fi::tools
