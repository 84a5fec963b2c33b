#include "dialogs/requirements.hpp"

#include "script/condition.hpp"
#include "script/script.hpp"

namespace fi::dialogs {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int32_t> ParseRequirement(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // The value is worked out exactly from its digits and a decimal exponent,
  // so that truncation never depends on how a binary real rounds 1000.9.
  std::string_view whole;
  std::string_view fraction;
  const std::size_t wholeStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  whole = text.substr(wholeStart, i - wholeStart);
  if (whole.empty()) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fractionStart = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    fraction = text.substr(fractionStart, i - fractionStart);
    if (fraction.empty()) return std::nullopt;
  }
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    const std::size_t exponentStart = i;
    while (i < text.size() && IsDigit(text[i])) {
      // Anything beyond a few hundred already moves every digit out of
      // range or below the point; held there, the count cannot overflow.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == exponentStart) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  std::string digits;
  digits.append(whole);
  digits.append(fraction);
  // Decimal exponent of the last digit.
  std::int64_t scale = exponent - static_cast<std::int64_t>(fraction.size());
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string::npos) return 0;
  digits.erase(0, firstNonZero);
  if (scale < 0) {
    const auto drop = static_cast<std::uint64_t>(-scale);
    if (drop >= digits.size()) return 0;
    digits.resize(digits.size() - static_cast<std::size_t>(drop));
    scale = 0;
  }
  // 2,147,483,648 has ten digits: anything longer cannot be in range.
  if (static_cast<std::int64_t>(digits.size()) + scale > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  for (std::int64_t k = 0; k < scale; ++k) value *= 10;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

RequirementSum SumRequirements(const script::Script& script, std::string_view label,
                               const script::Selection& selection) {
  const auto start = script::FindSection(script, label);
  if (!start) return {SumStatus::kMissing, 0};
  RequirementSum sum;
  for (std::size_t k = *start + 1;; ++k) {
    if (k >= script.lines.size()) return {SumStatus::kMalformed, 0};
    const std::string_view line = script.lines[k];
    if (script::IsSectionTerminator(line)) break;
    const std::size_t blank = line.find(' ');
    const std::string_view condition =
        blank == std::string_view::npos ? std::string_view{} : line.substr(0, blank);
    const std::string_view number = blank == std::string_view::npos ? line : line.substr(blank + 1);
    // The number is checked before the condition, so a bad number is found
    // whatever the user chose.
    const auto value = ParseRequirement(number);
    if (!value) return {SumStatus::kMalformed, 0};
    const auto holds = script::ConditionHolds(condition, selection);
    if (holds == script::Condition::Malformed) return {SumStatus::kMalformed, 0};
    if (holds == script::Condition::True) sum.total += *value;
  }
  return sum;
}

}  // namespace fi::dialogs
