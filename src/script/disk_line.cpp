#include "script/disk_line.hpp"

#include <limits>

#include "dos/upper_case.hpp"
#include "script/condition.hpp"
#include "script/script.hpp"

namespace fi::script {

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
  if (line.size() > kLineMax) line = line.substr(0, kLineMax);
  DiskLine parsed;
  if (line.empty()) return parsed;
  parsed.kind = DiskLine::Kind::kMalformed;
  if (line[0] != '%') {
    parsed.fault = DiskLine::Fault::kNoPercent;
    return parsed;
  }
  if (line.size() < 2) {
    parsed.fault = DiskLine::Fault::kNoLetter;
    return parsed;
  }
  if (kCommandLetters.find(line[1]) == std::string_view::npos) {
    parsed.fault = DiskLine::Fault::kUnknownLetter;
    return parsed;
  }
  parsed.kind = DiskLine::Kind::kCommand;
  parsed.letter = line[1];
  const std::string_view rest = line.size() > 3 ? line.substr(3) : std::string_view{};
  const auto blank = rest.find(' ');
  if (blank != std::string_view::npos) {
    parsed.conditionEnded = true;
    parsed.condition = std::string(rest.substr(0, blank));
    parsed.argument = std::string(rest.substr(blank + 1));
  }
  if (parsed.letter == 'C' || parsed.letter == 'P') {
    const std::string& argument = parsed.argument;
    if (!argument.empty()) parsed.diskNumber = argument[0];
    parsed.blankBeforeName = argument.size() > 1 && argument[1] == ' ';
    if (argument.size() > 2) parsed.name = argument.substr(2);
  }
  return parsed;
}

std::optional<std::int16_t> ReadJumpCount(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return std::nullopt;
  std::int32_t value = 0;
  if (text[i] == '$') {
    ++i;
    if (i >= text.size() || text.size() - i > 4) return std::nullopt;
    for (; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    const auto pattern = static_cast<std::uint16_t>(negative ? -value : value);
    return static_cast<std::int16_t>(pattern);
  }
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int16_t>::max()) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::size_t JumpTarget(std::size_t labelIndex, std::int16_t count) {
  return labelIndex + static_cast<std::size_t>(count > 0 ? count : 0) + 1;
}

bool JumpRepeatsForever(const std::vector<std::string>& lines, std::size_t labelIndex, std::size_t jumpIndex,
                        const Selection& selection) {
  std::vector<bool> taken(lines.size(), false);
  std::size_t at = jumpIndex;
  for (;;) {
    // `at` is a G line whose jump is taken.
    if (taken[at]) return true;
    taken[at] = true;
    at = JumpTarget(labelIndex, ParseJumpCount(ParseDiskLine(lines[at]).argument));
    for (;; ++at) {
      if (at >= lines.size() || IsSectionTerminator(lines[at])) return false;
      const DiskLine line = ParseDiskLine(lines[at]);
      if (line.kind == DiskLine::Kind::kEmpty) continue;
      if (line.kind == DiskLine::Kind::kMalformed) return false;
      const auto holds = ConditionHolds(line.condition, selection);
      if (holds == Condition::kMalformed) return false;
      if (line.letter == 'G' && holds == Condition::kTrue) break;
    }
  }
}

std::string CompleteArchiveName(std::string_view archivePath) {
  std::string name = dos::UpCase(archivePath);
  if (name.find('.') == std::string::npos) name += ".PAK";
  return name;
}

}  // namespace fi::script
