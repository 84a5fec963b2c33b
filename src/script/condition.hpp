#pragma once
// Condition fields of the DISK:, BATCH:, DFREE: and MFREE: lines: "A" alone,
// or an optional "!" and groups of one option letter and its digits.
#include <array>
#include <string_view>

#include "script/run_state.hpp"

namespace fi::script {

// Malformed: a character where a group letter belongs that is none of
// G S K J M X. The caller ends the run with AbortBadScript.
enum class Condition { kFalse, kTrue, kMalformed };

// ConditionHolds: pure; reads the selection only.
Condition ConditionHolds(std::string_view condition, const Selection& selection);

// The letter of each option kind in conditions, by OptionKind.
inline constexpr std::array<char, kOptionKinds> kConditionLetters = {'G', 'S', 'K', 'J', 'M', 'X'};

// The option kind of a condition letter, or -1.
int OptionKindOfLetter(char letter);

}  // namespace fi::script
