#pragma once
// The choices in the menus that can make a difference to a set of
// conditions, and the conditions' own checks: what the installer refuses,
// and what holds for no choice the menus offer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "check/findings.hpp"
#include "script/condition.hpp"

namespace fi::check {

// The entries of a menu that is missing or that the installer refuses: any
// number may be chosen as far as the checker knows.
inline constexpr int kUnknownEntries = -2;
using EntryCounts = std::array<int, script::kOptionKinds>;

class Choices {
 public:
  explicit Choices(const EntryCounts& entries) : entries_(entries) {}

  // Calls `visit` with every choice of the menus that can make a difference
  // to the conditions given, until it returns true; true then.
  bool ForEach(const std::vector<std::string_view>& conditions,
               const std::function<bool(const script::Selection&)>& visit) const;
  // How many ForEach would visit, counted up to one more than `limit`.
  [[nodiscard]] std::size_t Count(const std::vector<std::string_view>& conditions, std::size_t limit) const;
  // Whether some choice in the menus gives the condition that outcome.
  [[nodiscard]] bool CanBe(std::string_view condition, script::Condition outcome) const;

  // "G1 S0": the choices of the kinds the conditions name.
  static std::string Text(const script::Selection& selection,
                          const std::vector<std::string_view>& conditions);

 private:
  [[nodiscard]] std::vector<std::int16_t> SelectionValues(int kind, unsigned digits) const;

  EntryCounts entries_;
};

// Reports a condition the installer refuses, an empty one and one that no
// choice satisfies; `effect` says what that means for the line, and
// `column` is where the condition begins. True when the line can take
// effect.
bool CheckCondition(FindingList& findings, const Choices& choices, std::size_t line, std::size_t column,
                    std::string_view condition, const std::string& effect);

}  // namespace fi::check
