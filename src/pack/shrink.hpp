#pragma once
#include <cstdint>

#include "pack/streams.hpp"

namespace fi::pack {

// Method 1. Input must not be empty: the unshrinker writes the first code
// before it looks at the size, so no stream encodes zero bytes.
void Shrink(Input& in, Output& out);

}  // namespace fi::pack
