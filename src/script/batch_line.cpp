/*
 * Sorts a batch section line by its prefix, and separately turns the caret pair at the end of a
 * text into the bytes to be written.
 */
#include "script/batch_line.hpp"

namespace fi::script {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

BatchLine ParseBatchLine(std::string_view line) {
  BatchLine parsed;
  // Tested ahead of the general "%%" case: "%%CD IN" would otherwise become a conditional with
  // condition "CD" and text "IN".
  if (line.starts_with("%%CD")) {
    parsed.kind = line == "%%CD IN"    ? BatchLine::Kind::kCdIn
                  : line == "%%CD OUT" ? BatchLine::Kind::kCdOut
                                       : BatchLine::Kind::kOtherCd;
    return parsed;
  }
  if (!line.starts_with("%%")) {
    parsed.text = std::string(line);
    return parsed;
  }
  parsed.kind = BatchLine::Kind::kConditional;
  const std::string_view rest = line.substr(2);
  const auto blank = rest.find(' ');
  parsed.conditionEnded = blank != std::string_view::npos;
  if (parsed.conditionEnded) {
    parsed.condition = std::string(rest.substr(0, blank));
    parsed.text = std::string(rest.substr(blank + 1));
  }
  return parsed;
}

std::string ApplyCaretRule(std::string_view text) {
  const std::size_t n = text.size();
  // The length test comes first because n - 2 would wrap round for a shorter text.
  if (n < 2 || text[n - 2] != '^') return std::string(text);
  std::string out(text.substr(0, n - 2));
  if (text[n - 1] == 'M') {
    out += kLineEnd;
  } else if (text[n - 1] == '^') {
    out += ' ';
  }
  return out;
}

}  // namespace fi::script
