// ConditionHolds against a second evaluator written straight from the
// grammar of condition fields, over any string and any selections.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input_bytes.hpp"
#include "script/condition.hpp"

namespace {

using fi::script::Condition;
using fi::script::Selection;

// The grammar read as tokens: "A" alone; else an optional leading "!" and
// groups, each one of the six letters and the digits that follow it. Any
// other character where a letter belongs spoils the whole field.
Condition Reference(std::string_view text, const Selection& selection) {
  if (text == "A") return Condition::kTrue;
  const bool negated = !text.empty() && text[0] == '!';
  if (negated) text.remove_prefix(1);
  constexpr std::string_view kLetters = "GSKJMX";  // in OptionKind order
  bool hit = false;
  std::optional<std::size_t> kind;
  for (char c : text) {
    if (kind && c >= '0' && c <= '9') {
      if (selection[*kind] == c - '0') hit = true;
      continue;
    }
    const std::size_t letter = kLetters.find(c);
    if (letter == std::string_view::npos) return Condition::kMalformed;
    kind = letter;
  }
  return hit != negated ? Condition::kTrue : Condition::kFalse;
}

bool Valid(Condition c) {
  return c == Condition::kTrue || c == Condition::kFalse || c == Condition::kMalformed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fi::fuzz::InputBytes in(data, size);
  const Selection selection = in.TakeSelection();
  const std::string_view text = in.Rest();

  const Condition got = fi::script::ConditionHolds(text, selection);
  fi::fuzz::Require(Valid(got));
  fi::fuzz::Require(got == Reference(text, selection));

  // A "!" in front turns a well-formed field (not "A", not already
  // negated) into its opposite.
  if (got != Condition::kMalformed && text != "A" && (text.empty() || text[0] != '!')) {
    const Condition negated = fi::script::ConditionHolds("!" + std::string(text), selection);
    fi::fuzz::Require(negated == (got == Condition::kTrue ? Condition::kFalse : Condition::kTrue));
  }
  return 0;
}
