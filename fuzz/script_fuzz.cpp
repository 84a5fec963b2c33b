// INSTALL.CFG over arbitrary bytes: the parse keeps every field within its
// limit, written back out it reads the same again, every label the installer
// asks for is found where it first stands, and conditions cut from any line
// evaluate without a fourth outcome.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "input_bytes.hpp"
#include "script/condition.hpp"
#include "script/script.hpp"

namespace {

using fi::fuzz::Require;
using fi::script::Condition;

constexpr std::array<std::string_view, 11> kLabels = {
    "GR:", "SND:", "KEY:", "JOY:", "MOUSE:", "XMEM:", "DFREE:", "MFREE:", "DISK:", "BATCH:", "END:"};

bool Clean(std::string_view field, std::size_t max) {
  return field.size() <= max && field.find('\r') == std::string_view::npos &&
         field.find('\x1A') == std::string_view::npos;
}

// The parse as a file again, CR LF after every line. An LF at the start of
// a line survives this: only one LF straight after the CR is dropped.
std::string Written(const fi::script::Script& script) {
  std::string out = script.productTitle + "\r\n" + script.defaultDirName + "\r\n";
  for (const auto& line : script.lines) out += line + "\r\n";
  return out;
}

bool SameScript(const fi::script::Script& a, const fi::script::Script& b) {
  return a.productTitle == b.productTitle && a.defaultDirName == b.defaultDirName && a.lines == b.lines;
}

// Extending a field never mends it, and never takes back a match: once a
// prefix is malformed (and is not the lone "A") or holds without "!", every
// longer field is malformed or holds too.
void CheckPrefixes(std::string_view line, const fi::script::Selection& selection) {
  bool spoiled = false;
  bool matched = false;
  for (std::size_t n = 0; n <= line.size(); ++n) {
    const std::string_view prefix = line.substr(0, n);
    const Condition c = fi::script::ConditionHolds(prefix, selection);
    Require(c == Condition::kTrue || c == Condition::kFalse || c == Condition::kMalformed);
    if (spoiled) Require(c == Condition::kMalformed);
    if (matched) Require(c != Condition::kFalse);
    if (c == Condition::kMalformed) spoiled = true;
    if (c == Condition::kTrue && prefix != "A" && prefix[0] != '!') matched = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fi::fuzz::InputBytes in(data, size);
  const fi::script::Selection selection = in.TakeSelection();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const fi::script::Script script = fi::script::ParseScript(bytes);
  Require(Clean(script.productTitle, fi::script::kTitleMax));
  Require(Clean(script.defaultDirName, fi::script::kDirNameMax));
  for (const auto& line : script.lines) Require(Clean(line, fi::script::kLineMax));
  Require(script.lines.size() <= static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r')) + 1);

  Require(SameScript(fi::script::ParseScript(Written(script)), script));

  for (std::string_view label : kLabels) {
    const auto found = fi::script::FindSection(script, label);
    const auto first = std::find(script.lines.begin(), script.lines.end(), label);
    if (!found) {
      Require(first == script.lines.end());
      continue;
    }
    Require(first != script.lines.end() && static_cast<std::size_t>(first - script.lines.begin()) == *found);
    // The body as a consumer walks it: to the terminator, or off the end of
    // a section left open.
    std::size_t i = *found + 1;
    while (i < script.lines.size() && !fi::script::IsSectionTerminator(script.lines[i])) ++i;
    Require(i == script.lines.size() || script.lines[i] == "\xF8");
  }

  // Conditions as the consumers cut them: DFREE:/MFREE:/BATCH: lines up to
  // the first blank, DISK: lines from the fourth character on. Every prefix
  // of the first lines covers the fields in between.
  std::size_t prefixed = 0;
  for (const auto& line : script.lines) {
    const std::string_view text(line);
    const std::string_view head = text.substr(0, text.find(' '));
    const Condition c = fi::script::ConditionHolds(head, selection);
    Require(c == Condition::kTrue || c == Condition::kFalse || c == Condition::kMalformed);
    if (text.size() > 3) {
      const std::string_view rest = text.substr(3);
      const Condition d = fi::script::ConditionHolds(rest.substr(0, rest.find(' ')), selection);
      Require(d == Condition::kTrue || d == Condition::kFalse || d == Condition::kMalformed);
    }
    if (prefixed++ < 32) CheckPrefixes(text, selection);
  }
  return 0;
}
