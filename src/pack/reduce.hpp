#pragma once
#include <cstdint>

#include "pack/streams.hpp"

namespace fi::pack {

// Methods 2 to 5: compression factor 1 to 4. Input must not be empty: the
// unreducer feeds one byte before it looks at the size.
void Reduce(Input& in, int factor, Output& out);

}  // namespace fi::pack
