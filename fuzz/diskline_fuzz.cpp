// DISK: lines over arbitrary text: the parse against the layout by character
// position, jump counts against a second reading of the number rules, and
// the endless-jump test against a plain walk of the lines.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "input_bytes.hpp"
#include "script/condition.hpp"
#include "script/disk_line.hpp"
#include "script/script.hpp"

namespace {

using fi::fuzz::Require;
using fi::script::DiskLine;

void CheckLine(std::string_view full) {
  const DiskLine parsed = fi::script::ParseDiskLine(full);
  const std::string_view line = full.substr(0, fi::script::kLineMax);
  if (line.empty()) {
    Require(parsed.kind == DiskLine::Kind::kEmpty);
    return;
  }
  const bool command = line.size() >= 2 && line[0] == '%' &&
                       std::string_view("CDEGMPW").find(line[1]) != std::string_view::npos;
  Require(parsed.kind == (command ? DiskLine::Kind::kCommand : DiskLine::Kind::kMalformed));
  if (!command) return;
  Require(parsed.letter == line[1]);
  Require(parsed.condition.find(' ') == std::string::npos);
  const std::size_t blank = line.size() > 3 ? line.find(' ', 3) : std::string_view::npos;
  if (blank == std::string_view::npos) {
    Require(parsed.condition.empty() && parsed.argument.empty());
  } else {
    // Nothing is lost or added: position 3, the field, one blank and the
    // argument make up the line again.
    Require(std::string(line.substr(0, 3)) + parsed.condition + " " + parsed.argument == line);
  }
}

// Val on a 16-bit Integer as the jump reads it, digit by digit with a wide
// accumulator.
std::int16_t ReferenceCount(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  int sign = 1;
  if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
  if (i == text.size()) return 0;
  if (text[i] == '$') {
    const std::string_view digits = text.substr(i + 1);
    if (digits.empty() || digits.size() > 4) return 0;
    std::uint32_t value = 0;
    for (char c : digits) {
      const std::string_view hex = "0123456789ABCDEF";
      const char upper = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
      const std::size_t d = hex.find(upper);
      if (d == std::string_view::npos) return 0;
      value = value * 16 + static_cast<std::uint32_t>(d);
    }
    const std::uint32_t pattern = sign < 0 ? (0x10000u - value) & 0xFFFFu : value;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(pattern));
  }
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    if (value > 100000) value = 100000;
  }
  value *= sign;
  if (value < -32768 || value > 32767) return 0;
  return static_cast<std::int16_t>(value);
}

// The section walked line by line from a G line whose jump is taken. The
// selections never change, so the walk is a function of the line index
// alone: it repeats for ever exactly when it comes back to an index.
bool ReferenceRepeats(const std::vector<std::string>& lines, std::size_t label, std::size_t jump,
                      const fi::script::Selection& selection) {
  std::set<std::size_t> seen;
  std::size_t at = jump;
  while (at < lines.size() && !fi::script::IsSectionTerminator(lines[at])) {
    if (!seen.insert(at).second) return true;
    const DiskLine line = fi::script::ParseDiskLine(lines[at]);
    if (line.kind == DiskLine::Kind::kMalformed) return false;
    if (line.kind == DiskLine::Kind::kEmpty) {
      ++at;
      continue;
    }
    const auto holds = fi::script::ConditionHolds(line.condition, selection);
    if (holds == fi::script::Condition::kMalformed) return false;
    if (line.letter == 'G' && holds == fi::script::Condition::kTrue) {
      std::int16_t n = fi::script::ParseJumpCount(line.argument);
      at = label + static_cast<std::size_t>(n > 0 ? n : 0) + 1;
    } else {
      ++at;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fi::fuzz::InputBytes in(data, size);
  const fi::script::Selection selection = in.TakeSelection();
  const std::string_view text = in.Rest();

  // One line per LF here (CR LF is the file's business, not the parser's).
  std::vector<std::string> lines{"DISK:"};
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }

  for (std::size_t i = 1; i < lines.size(); ++i) {
    CheckLine(lines[i]);
    const DiskLine line = fi::script::ParseDiskLine(lines[i]);
    Require(fi::script::ParseJumpCount(line.argument) == ReferenceCount(line.argument));
    Require(fi::script::ParseJumpCount(lines[i]) == ReferenceCount(lines[i]));
  }

  for (std::size_t i = 1; i < lines.size(); ++i) {
    const DiskLine line = fi::script::ParseDiskLine(lines[i]);
    if (line.kind != DiskLine::Kind::kCommand || line.letter != 'G' ||
        fi::script::ConditionHolds(line.condition, selection) != fi::script::Condition::kTrue) {
      continue;
    }
    const std::size_t target = fi::script::JumpTarget(0, fi::script::ParseJumpCount(line.argument));
    Require(target >= 1);
    Require(fi::script::JumpRepeatsForever(lines, 0, i, selection) ==
            ReferenceRepeats(lines, 0, i, selection));
  }
  return 0;
}
