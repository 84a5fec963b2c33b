#pragma once
// The DFREE: and MFREE: sections: lines of a condition, one blank and a
// number, summed over the lines whose condition holds.
#include <cstdint>
#include <optional>
#include <string_view>

#include "script/run_state.hpp"

namespace fi::dialogs {

// A number as Pascal's Val reads a real: blanks in front, an optional sign,
// digits, an optional fraction (a dot and digits), an optional exponent (E or
// e, an optional sign, digits), and nothing after it, not even a blank. The
// value is truncated toward zero. nullopt for anything else, and for a value
// outside the 32-bit signed range, which no requirement can hold.
std::optional<std::int32_t> ParseRequirement(std::string_view text);

enum class SumStatus { kOk, kMissing, kMalformed };

struct RequirementSum {
  SumStatus status = SumStatus::kOk;
  // 64 bits: a few large lines must not wrap round into a small or negative
  // requirement that every drive would pass.
  std::int64_t total = 0;
};

// Sums the section under label. kMissing without the label; kMalformed for a
// number that does not convert (whether or not its condition holds), a
// condition with a bad letter, or a body that runs to the end of the script
// without its terminator line.
RequirementSum SumRequirements(const script::Script& script, std::string_view label,
                               const script::Selection& selection);

}  // namespace fi::dialogs
