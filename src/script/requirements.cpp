/*
 * Turns the lines of a requirement section into a total for the current menu choices.
 * SumRequirements finds the section and hands its lines one by one to ParseRequirementLine, which
 * splits off the condition and lets ParseRequirement convert the number. ConditionHolds then
 * decides whether the value is added. The first refused line ends the sum, and the partial total
 * is dropped. Nothing is kept between calls.
 */
#include "script/requirements.hpp"

#include "script/condition.hpp"
#include "script/script.hpp"

namespace fi::script {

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
  // A digit must come before the dot, so ".5" fails here, as do an empty text and a second sign.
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

  // Whole part and fraction become one digit string with a scale: "1.5e+2" gives 15 and 2 - 1 = 1,
  // so 150.
  std::string digits;
  digits.append(whole);
  digits.append(fraction);
  // Decimal exponent of the last digit.
  std::int64_t scale = exponent - static_cast<std::int64_t>(fraction.size());
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  // Zero returns before the size test, so "0E50" is 0 rather than out of range.
  if (firstNonZero == std::string::npos) return 0;
  digits.erase(0, firstNonZero);
  // Digits below the point are cut off, not rounded: "25e-1" has scale -1 and loses its 5, leaving
  // 2. The sign is applied later, so "-25E-1" gives -2.
  if (scale < 0) {
    const auto drop = static_cast<std::uint64_t>(-scale);
    if (drop >= digits.size()) return 0;
    digits.resize(digits.size() - static_cast<std::size_t>(drop));
    scale = 0;
  }
  // 2,147,483,648 has ten digits: anything longer cannot be in range.
  if (static_cast<std::int64_t>(digits.size()) + scale > 10) return std::nullopt;
  // At most ten digits can result, so even 9,999,999,999 fits in 64 bits and the loops cannot
  // overflow.
  std::int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  for (std::int64_t k = 0; k < scale; ++k) value *= 10;
  // The sign goes on before the range test because -2147483648 fits and 2147483648 does not.
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

RequirementLine ParseRequirementLine(std::string_view line) {
  RequirementLine parsed;
  const std::size_t blank = line.find(' ');
  parsed.conditionEnded = blank != std::string_view::npos;
  if (parsed.conditionEnded) parsed.condition = std::string(line.substr(0, blank));
  const std::string_view number = parsed.conditionEnded ? line.substr(blank + 1) : line;
  parsed.number = std::string(number);
  parsed.value = ParseRequirement(number);
  if (!parsed.value) {
    const std::size_t last = number.find_last_not_of(' ');
    // A second try without the trailing blanks tells the two faults apart: "5 " converts once
    // trimmed, "9999999999 " still does not.
    const bool trailingBlank = last != std::string_view::npos && last + 1 < number.size() &&
                               ParseRequirement(number.substr(0, last + 1));
    parsed.fault =
        trailingBlank ? RequirementLine::Fault::kTrailingBlank : RequirementLine::Fault::kNotANumber;
  }
  return parsed;
}

RequirementSum SumRequirements(const Script& script, std::string_view label, const Selection& selection) {
  using Fault = RequirementSum::Fault;
  const auto start = FindSection(script, label);
  if (!start) return {SumStatus::kMissing, 0};
  RequirementSum sum;
  for (std::size_t k = *start + 1;; ++k) {
    // Here k equals the number of script lines, one past the last, so with this fault faultLine
    // does not index a line.
    if (k >= script.lines.size()) return {SumStatus::kMalformed, 0, Fault::kNoTerminator, k};
    if (IsSectionTerminator(script.lines[k])) break;
    const RequirementLine line = ParseRequirementLine(script.lines[k]);
    if (!line.value) return {SumStatus::kMalformed, 0, Fault::kBadNumber, k};
    const auto holds = ConditionHolds(line.condition, selection);
    if (holds == Condition::kMalformed) return {SumStatus::kMalformed, 0, Fault::kBadCondition, k};
    if (holds == Condition::kTrue) sum.total += *line.value;
  }
  return sum;
}

}  // namespace fi::script
