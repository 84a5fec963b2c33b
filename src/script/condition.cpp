#include "script/condition.hpp"

namespace fi::script {

int OptionKindOfLetter(char letter) {
  for (int kind = 0; kind < kOptionKinds; ++kind) {
    if (kConditionLetters[static_cast<std::size_t>(kind)] == letter) return kind;
  }
  return -1;
}

Condition ConditionHolds(std::string_view condition, const Selection& selection) {
  if (condition == "A") return Condition::kTrue;
  bool negate = false;
  if (!condition.empty() && condition.front() == '!') {
    negate = true;
    condition.remove_prefix(1);
  }
  bool result = false;
  std::size_t i = 0;
  // The whole field is scanned even after a match, so a bad letter late in
  // it is found however the selections stand.
  while (i < condition.size()) {
    const int kind = OptionKindOfLetter(condition[i++]);
    if (kind < 0) return Condition::kMalformed;
    while (i < condition.size() && condition[i] >= '0' && condition[i] <= '9') {
      // A digit names items 0..9 only: -1 (an empty menu) and 10 or more
      // never match.
      if (condition[i] - '0' == selection[static_cast<std::size_t>(kind)]) result = true;
      ++i;
    }
  }
  if (negate) result = !result;
  return result ? Condition::kTrue : Condition::kFalse;
}

}  // namespace fi::script
