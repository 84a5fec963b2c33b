/*
 * Takes a line of the DISK: section apart and works out where a G line's jump lands. ParseDiskLine
 * leaves the argument as text, ParseJumpCount makes a number of it and JumpTarget a line index.
 * JumpRepeatsForever chains all three to walk ahead from a taken jump without carrying anything
 * out.
 */
#include "actions/disk_line.hpp"

#include <limits>

#include "script/condition.hpp"
#include "script/script.hpp"

namespace fi::actions {

namespace {

constexpr std::string_view kCommandLetters = "CDEGMPW";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

DiskLine ParseDiskLine(std::string_view line) {
  if (line.size() > script::kLineMax) line = line.substr(0, script::kLineMax);
  DiskLine parsed;
  if (line.empty()) return parsed;
  parsed.kind = DiskLine::Kind::kMalformed;
  if (line[0] != '%' || line.size() < 2) return parsed;
  if (kCommandLetters.find(line[1]) == std::string_view::npos) return parsed;
  parsed.kind = DiskLine::Kind::kCommand;
  parsed.letter = line[1];
  // Index 2 is skipped unread: "%M A ONE" gives condition "A" and argument "ONE", but "%MA TWO" an
  // empty condition. Without a further blank, as in "%M A", both stay empty.
  const std::string_view rest = line.size() > 3 ? line.substr(3) : std::string_view{};
  const auto blank = rest.find(' ');
  if (blank != std::string_view::npos) {
    parsed.condition = std::string(rest.substr(0, blank));
    parsed.argument = std::string(rest.substr(blank + 1));
  }
  return parsed;
}

std::int16_t ParseJumpCount(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return 0;
  std::int32_t value = 0;
  if (text[i] == '$') {
    ++i;
    if (i >= text.size() || text.size() - i > 4) return 0;
    for (; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) return 0;
      value = value * 16 + digit;
    }
    // Hex digits are a 16-bit pattern, so $FFFF comes out as -1.
    const auto pattern = static_cast<std::uint16_t>(negative ? -value : value);
    return static_cast<std::int16_t>(pattern);
  }
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    // 32768 has to pass for the sake of -32768; unsigned it becomes 0 further down.
    if (value > 32768) return 0;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int16_t>::max()) return 0;
  return static_cast<std::int16_t>(value);
}

// With the label at index 3, a count of 3 gives index 7; zero or less gives the first line after
// the label.
std::size_t JumpTarget(std::size_t labelIndex, std::int16_t count) {
  return labelIndex + static_cast<std::size_t>(count > 0 ? count : 0) + 1;
}

// The selection stays fixed, so meeting a taken G line again means the same round for ever. Each
// jump marks a new line, which bounds the walk.
bool JumpRepeatsForever(const std::vector<std::string>& lines, std::size_t labelIndex, std::size_t jumpIndex,
                        const script::Selection& selection) {
  std::vector<bool> taken(lines.size(), false);
  std::size_t at = jumpIndex;
  for (;;) {
    // `at` is a G line whose jump is taken.
    if (taken[at]) return true;
    taken[at] = true;
    at = JumpTarget(labelIndex, ParseJumpCount(ParseDiskLine(lines[at]).argument));
    for (;; ++at) {
      if (at >= lines.size() || script::IsSectionTerminator(lines[at])) return false;
      const DiskLine line = ParseDiskLine(lines[at]);
      if (line.kind == DiskLine::Kind::kEmpty) continue;
      if (line.kind == DiskLine::Kind::kMalformed) return false;
      const auto holds = script::ConditionHolds(line.condition, selection);
      if (holds == script::Condition::Malformed) return false;
      if (line.letter == 'G' && holds == script::Condition::True) break;
    }
  }
}

}  // namespace fi::actions
