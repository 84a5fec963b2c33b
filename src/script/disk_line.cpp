/*
 * Splits DISK: lines into fields and works out where the walk through the section goes next.
 * PlainStep joins the parser, the condition test and the jump count into one step; StepDiskSection
 * adds the check for endless jumps. That check itself walks by PlainStep, so the two do not call
 * each other without end. Everything here only reads its arguments, and the caller continues from
 * the step's next index.
 */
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
  // Cut before any field is taken, so a blank beyond the limit cannot end the condition.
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
  // The length test covers "%G", where substr(3) would start past the end and throw. "%M A SAVES"
  // leaves "A SAVES".
  const std::string_view rest = line.size() > 3 ? line.substr(3) : std::string_view{};
  const auto blank = rest.find(' ');
  if (blank != std::string_view::npos) {
    parsed.conditionEnded = true;
    parsed.condition = std::string(rest.substr(0, blank));
    parsed.argument = std::string(rest.substr(blank + 1));
  }
  // "%C A 1 *.EXE" has the argument "1 *.EXE": disk number '1', a blank, then the name from the
  // third character on.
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
  // At most one sign is taken, so in "+-1" the minus reaches the digit loop and is refused.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return std::nullopt;
  std::int32_t value = 0;
  if (text[i] == '$') {
    ++i;
    // Leading zeros count towards the four digits. The limit keeps the value within 65535, so it
    // fits the 16-bit pattern below.
    if (i >= text.size() || text.size() - i > 4) return std::nullopt;
    for (; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    // The sign is applied before the narrowing: "-$10" becomes the pattern FFF0h, which reads back
    // as -16.
    const auto pattern = static_cast<std::uint16_t>(negative ? -value : value);
    return static_cast<std::int16_t>(pattern);
  }
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // 32768 must pass here because "-32768" is valid; without the sign it is refused after the
    // loop. Stopping at once also keeps a long row of digits from overflowing the value.
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int16_t>::max()) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::size_t JumpTarget(std::size_t labelIndex, std::int16_t count) {
  // The count is clamped before the sum, as a negative one would turn into a huge unsigned number.
  // Label 4 with count 3 gives 8; counts 0 and -5 both give 5.
  return labelIndex + static_cast<std::size_t>(count > 0 ? count : 0) + 1;
}

namespace {

// The step without the test for endless jumps, which itself walks by it.
DiskStep PlainStep(const std::vector<std::string>& lines, std::size_t labelIndex, std::size_t index,
                   const Selection& selection) {
  using Kind = DiskStep::Kind;
  DiskStep step;
  // This test guards the element accesses below, since a jump may lead beyond the last line.
  if (index >= lines.size()) return step.kind = Kind::kNoLine, step;
  if (IsSectionTerminator(lines[index])) return step.kind = Kind::kEnd, step;
  step.line = ParseDiskLine(lines[index]);
  // The default for skipped and carried lines; a jump taken overwrites it.
  step.next = index + 1;
  if (step.line.kind == DiskLine::Kind::kEmpty) return step.kind = Kind::kSkip, step;
  if (step.line.kind == DiskLine::Kind::kMalformed) return step.kind = Kind::kMalformed, step;
  switch (ConditionHolds(step.line.condition, selection)) {
    case Condition::kMalformed:
      step.kind = Kind::kMalformed;
      break;
    case Condition::kFalse:
      step.kind = Kind::kSkip;
      break;
    case Condition::kTrue:
      if (step.line.letter == 'G') {
        step.kind = Kind::kJump;
        // An argument that is no number counts as 0 and leads to the first body line.
        step.next = JumpTarget(labelIndex, ParseJumpCount(step.line.argument));
      } else {
        step.kind = Kind::kCarry;
      }
      break;
  }
  return step;
}

}  // namespace

DiskStep StepDiskSection(const std::vector<std::string>& lines, std::size_t labelIndex, std::size_t index,
                         const Selection& selection) {
  DiskStep step = PlainStep(lines, labelIndex, index, selection);
  if (step.kind == DiskStep::Kind::kJump && JumpRepeatsForever(lines, labelIndex, index, selection))
    step.kind = DiskStep::Kind::kEndless;
  return step;
}

bool JumpRepeatsForever(const std::vector<std::string>& lines, std::size_t labelIndex, std::size_t jumpIndex,
                        const Selection& selection) {
  // One mark for each line bounds the walk: between jumps the index only grows, and no jump is
  // taken twice. With the label at 2 and "%G A 1" at 4, the target is 2 + 1 + 1 = 4, the jump
  // itself, so its second visit returns true.
  std::vector<bool> taken(lines.size(), false);
  for (std::size_t at = jumpIndex;;) {
    const DiskStep step = PlainStep(lines, labelIndex, at, selection);
    switch (step.kind) {
      case DiskStep::Kind::kJump:
        // The index is in range here, because PlainStep reports kNoLine for one past the end.
        if (taken[at]) return true;
        taken[at] = true;
        break;
      case DiskStep::Kind::kSkip:
      case DiskStep::Kind::kCarry:
        break;
      default:
        return false;
    }
    at = step.next;
  }
}

std::string CompleteArchiveName(std::string_view archivePath) {
  std::string name = dos::UpCase(archivePath);
  if (name.find('.') == std::string::npos) name += ".PAK";
  return name;
}

}  // namespace fi::script
