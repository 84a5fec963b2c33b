#pragma once
#include <cstdint>

#include "pack/streams.hpp"

namespace fi::pack {

struct ImplodeOptions {
  bool largeWindow = false;  // general purpose flag bit 1: 8 KB window
  bool literalTree = false;  // flag bit 2: three trees, minimum match 3
};

inline std::uint16_t ImplodeFlags(ImplodeOptions options) {
  return static_cast<std::uint16_t>((options.largeWindow ? 2 : 0) | (options.literalTree ? 4 : 0));
}

// Method 6, in two passes over the input: the trees stand before the data
// they code. Input must not be empty: the exploder decodes one literal or
// copy before it looks at the size.
void Implode(Input& in, ImplodeOptions options, Output& out);

}  // namespace fi::pack
