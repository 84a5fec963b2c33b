#pragma once
// The DFREE: and MFREE: sections: lines of a condition, one blank and a
// number, summed over the lines whose condition holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "script/run_state.hpp"

namespace fi::script {

// A number as Pascal's Val reads a real: blanks in front, an optional sign,
// digits, an optional fraction (a dot and digits), an optional exponent (E or
// e, an optional sign, digits), and nothing after it, not even a blank. The
// value is truncated toward zero. nullopt for anything else, and for a value
// outside the 32-bit signed range, which no requirement can hold.
std::optional<std::int32_t> ParseRequirement(std::string_view text);

// One body line: the condition up to the first blank, the number after it.
// Without a blank the whole line is the number and the condition is empty,
// so the line never counts (but its number must still convert).
struct RequirementLine {
  enum class Fault {
    kNone,
    kTrailingBlank,  // a number followed by blanks, which Val refuses
    kNotANumber,     // anything else ParseRequirement refuses
  };
  std::string condition;
  std::string number;
  bool conditionEnded = false;
  std::optional<std::int32_t> value;
  Fault fault = Fault::kNone;
};

RequirementLine ParseRequirementLine(std::string_view line);

enum class SumStatus { kOk, kMissing, kMalformed };

struct RequirementSum {
  enum class Fault {
    kNone,
    kBadNumber,     // a number that does not convert, whatever its condition
    kBadCondition,  // a condition with a letter ConditionHolds refuses
    kNoTerminator,  // the body runs to the end of the script
  };
  SumStatus status = SumStatus::kOk;
  // 64 bits: a few large lines must not wrap round into a small or negative
  // requirement that every drive would pass.
  std::int64_t total = 0;
  Fault fault = Fault::kNone;
  // The script line index of a bad number or condition.
  std::size_t faultLine = 0;
};

// Sums the section under label. kMissing without the label; kMalformed for
// the first line whose number or condition is refused (numbers first, so a
// bad number is found whatever the user chose), or a body without its
// terminator line.
RequirementSum SumRequirements(const Script& script, std::string_view label, const Selection& selection);

}  // namespace fi::script
