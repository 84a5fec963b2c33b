/*
 * Tests script conditions against the selections the menus can yield, trying a few representative
 * values per option kind instead of every entry. ForEach gathers the digits the conditions name,
 * gets values from SelectionValues and walks their combinations until the visitor returns true;
 * Count and CanBe are built on that walk. CheckCondition rules out malformed and empty conditions
 * before it asks CanBe whether the rest can hold.
 */
#include "check/choices.hpp"

#include <algorithm>

namespace fi::check {

using script::Condition;

// The selections worth trying for one option kind: one per digit the
// conditions name that the menu offers, and one that no digit names.
// Selections of 10 and more, which no digit matches, stand as 10.
std::vector<std::int16_t> Choices::SelectionValues(int kind, unsigned digits) const {
  const int entries = entries_[static_cast<std::size_t>(kind)];
  // A kind with no entries still yields one value, since ForEach needs a non-empty list for each
  // kind.
  if (entries == 0) return {-1};
  const int last = entries == kUnknownEntries ? 10 : std::min(entries - 1, 10);
  std::vector<std::int16_t> values;
  bool other = false;
  for (int s = 0; s <= last; ++s) {
    const bool named = s < 10 && (digits >> s & 1U) != 0;
    // With 4 entries and only digit 2 named, 0 goes in as the unnamed one, 1 and 3 are skipped,
    // and the result is {0, 2}.
    if (named || !other) values.push_back(static_cast<std::int16_t>(s));
    other = other || !named;
  }
  return values;
}

// Returns true as soon as visit does, false once the combinations run out. Digits are pooled over
// all the conditions, so one selection can be judged against each of them.
bool Choices::ForEach(const std::vector<std::string_view>& conditions,
                      const std::function<bool(const script::Selection&)>& visit) const {
  std::array<unsigned, script::kOptionKinds> digits{};
  std::array<bool, script::kOptionKinds> named{};
  for (std::string_view condition : conditions) {
    int kind = -1;
    for (char c : condition) {
      if (c >= '0' && c <= '9') {
        // A digit belongs to the last letter before it, so "G12" names 1 and 2 for G; digits with
        // no option letter before them are dropped.
        if (kind >= 0) digits[static_cast<std::size_t>(kind)] |= 1U << (c - '0');
        continue;
      }
      kind = script::OptionKindOfLetter(c);
      if (kind >= 0) named[static_cast<std::size_t>(kind)] = true;
    }
  }
  std::array<std::vector<std::int16_t>, script::kOptionKinds> values;
  for (std::size_t k = 0; k < values.size(); ++k) {
    // A kind no condition mentions is held at 0, which keeps it from multiplying the combinations.
    values[k] = named[k] ? SelectionValues(static_cast<int>(k), digits[k]) : std::vector<std::int16_t>{0};
  }
  std::array<std::size_t, script::kOptionKinds> pick{};
  for (;;) {
    script::Selection selection{};
    for (std::size_t k = 0; k < values.size(); ++k) selection[k] = values[k][pick[k]];
    if (visit(selection)) return true;
    // Counts up like an odometer with kind 0 fastest: a position that reaches its end resets to 0
    // and carries into the next. A carry past the last kind ends the walk.
    std::size_t k = 0;
    while (k < values.size() && ++pick[k] == values[k].size()) pick[k++] = 0;
    if (k == values.size()) return false;
  }
}

// Stops early, so the result is at most limit + 1, which means "more than limit".
std::size_t Choices::Count(const std::vector<std::string_view>& conditions, std::size_t limit) const {
  std::size_t count = 0;
  ForEach(conditions, [&](const script::Selection&) { return ++count > limit; });
  return count;
}

bool Choices::CanBe(std::string_view condition, Condition outcome) const {
  return ForEach({condition}, [&](const script::Selection& selection) {
    return script::ConditionHolds(condition, selection) == outcome;
  });
}

std::string Choices::Text(const script::Selection& selection,
                          const std::vector<std::string_view>& conditions) {
  std::string text;
  for (int kind = 0; kind < script::kOptionKinds; ++kind) {
    const char letter = script::kConditionLetters[static_cast<std::size_t>(kind)];
    const bool named = std::any_of(conditions.begin(), conditions.end(), [&](std::string_view c) {
      return c.find(letter) != std::string_view::npos;
    });
    const std::int16_t value = selection[static_cast<std::size_t>(kind)];
    // Values outside 0 to 9 have no digit to print, so the text can come out empty.
    if (!named || value < 0 || value > 9) continue;
    text += (text.empty() ? "" : " ") + std::string(1, letter) + std::to_string(value);
  }
  return text;
}

// Returns true only if the condition can hold; otherwise one finding has been reported, an error
// if malformed and a warning if not.
bool CheckCondition(FindingList& findings, const Choices& choices, std::size_t line, std::size_t column,
                    std::string_view condition, const std::string& effect) {
  if (script::ConditionHolds(condition, script::Selection{}) == Condition::kMalformed) {
    // The installer scans the whole field, so the first prefix it refuses
    // ends at the offending character; "A" is only good as the whole field.
    std::size_t bad = condition.size() - 1;
    if (condition.front() == 'A') {
      // The prefix "A" alone is accepted, so the scan below would blame a later character.
      bad = 0;
    } else {
      for (std::size_t n = 1; n <= condition.size(); ++n) {
        if (script::ConditionHolds(condition.substr(0, n), script::Selection{}) == Condition::kMalformed) {
          bad = n - 1;
          break;
        }
      }
    }
    findings.Error(line, column + bad,
                   "the condition " + Quote(condition) + " has " + Quote(condition.substr(bad, 1)) +
                       " at position " + std::to_string(bad + 1) +
                       " where one of the letters G S K J M X belongs (\"A\" only alone); " + kStops);
    return false;
  }
  if (condition.empty()) {
    findings.Warning(line, column, "the condition is empty and never holds: " + effect);
    return false;
  }
  if (!choices.CanBe(condition, Condition::kTrue)) {
    findings.Warning(line, column,
                     "the condition " + Quote(condition) + " holds for no choice the menus offer: " + effect);
    return false;
  }
  return true;
}

}  // namespace fi::check
