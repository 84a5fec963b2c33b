/*
 * Checks the condition grammar against single selections, then that each letter looks at its own
 * entry of the selection. Malformed fields are expected as a result of their own, distinct from a
 * condition that does not hold.
 */
#include "script/condition.hpp"

#include <gtest/gtest.h>

using fi::script::Condition;
using fi::script::ConditionHolds;
using fi::script::Selection;

namespace {

TEST(ConditionHolds, Table) {
  constexpr auto T = Condition::kTrue;
  constexpr auto F = Condition::kFalse;
  constexpr auto Bad = Condition::kMalformed;
  struct Case {
    const char* condition;
    std::int16_t graphics;  // the GR selection; all others 0
    Condition expected;
  };
  // "A" is special only as the whole field, so "!A" meets an unknown letter. Groups are
  // alternatives: "G1S0" holds through S although G is 3. "G12" means 1 or 2, not twelve, and a
  // letter without digits matches nothing, which "!" turns into true.
  const Case cases[] = {
      {"A", 3, T},
      {"A", -1, T},
      {"!A", 3, Bad},
      {"A1", 1, Bad},
      {"AA", 0, Bad},
      {"", 0, F},
      {"!", 0, T},
      {"G", 3, F},
      {"!G", 3, T},
      {"G3", 3, T},
      {"G03", 3, T},
      {"G12", 3, F},
      {"!G3", 3, F},
      {"G2S", 3, F},
      {"G1G2", 2, T},
      {"G1G2", 3, F},
      {"G1S0", 3, T},
      {"!K2", 3, T},
      {"G1,S2", 1, Bad},
      {"G1 S2", 1, Bad},
      {"g1", 1, Bad},
      {"!!G1", 1, Bad},
      {"G0123456789", -1, F},
      {"G0123456789", 10, F},
      {"!G0123456789", 10, T},
      // An early match does not hide a bad letter later in the field.
      {"G3Z", 3, Bad},
      {"G3!", 3, Bad},
      {"S0K0J0M0X0", 7, T},
  };
  for (const auto& c : cases) {
    Selection sel{};
    sel[fi::script::GR] = c.graphics;
    EXPECT_EQ(ConditionHolds(c.condition, sel), c.expected)
        << "condition \"" << c.condition << "\" with GR selection " << c.graphics;
  }
}

TEST(ConditionHolds, EachLetterReadsItsOwnKind) {
  const char letters[] = {'G', 'S', 'K', 'J', 'M', 'X'};
  for (int kind = 0; kind < fi::script::kOptionKinds; ++kind) {
    Selection sel{};
    // No digit matches -1, so only the entry set to 4 below can make a condition hold.
    sel.fill(-1);
    sel[static_cast<std::size_t>(kind)] = 4;
    for (int other = 0; other < fi::script::kOptionKinds; ++other) {
      const std::string cond = std::string(1, letters[other]) + "4";
      EXPECT_EQ(ConditionHolds(cond, sel), other == kind ? Condition::kTrue : Condition::kFalse) << cond;
    }
  }
}

}  // namespace
