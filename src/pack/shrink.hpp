#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace fi::pack {

// Method 1. Input must not be empty: the unshrinker writes the first code
// before it looks at the size, so no stream encodes zero bytes.
std::vector<std::uint8_t> Shrink(std::span<const std::uint8_t> data);

}  // namespace fi::pack
