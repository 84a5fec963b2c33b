#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace fi::pack {

// Bit lengths (1 to maxLength) for every symbol, also those that never
// occur: an imploded tree describes all its symbols, and the exploder has
// exactly as many inner nodes as a complete tree needs, so the code is always
// complete (package-merge, optimal under the length limit).
std::vector<std::uint8_t> LimitedCodeLengths(std::span<const std::uint64_t> frequencies, int maxLength);

}  // namespace fi::pack
