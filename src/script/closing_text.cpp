#include "script/closing_text.hpp"

#include <algorithm>

#include "script/script.hpp"

namespace fi::script {

std::string ClosingText(const std::vector<std::string>& body) {
  std::string text;
  for (const auto& line : body) {
    text += line;
    text += '|';
    if (text.size() > kLineMax) {
      text.resize(kLineMax);
      break;
    }
  }
  // The "|" after the last line, or the last kept character of a cut text:
  // the counted string lost its last character either way.
  if (!text.empty()) text.pop_back();
  return text;
}

std::vector<ClosingBoxLine> ClosingBoxLines(const std::vector<std::string>& body) {
  const std::string text = ClosingText(body);
  std::vector<ClosingBoxLine> lines;
  std::size_t bodyLine = 0;
  std::size_t offset = 0;  // in the body line
  std::size_t used = 0;    // of the text, up to the start of the body line
  for (std::size_t at = 0;;) {
    const std::size_t bar = std::min(text.find('|', at), text.size());
    // The box line begins at `at`; find its body line: the joining "|"
    // after each body line is one character of the text.
    while (bodyLine + 1 < body.size() && at > used + body[bodyLine].size()) {
      used += body[bodyLine].size() + 1;
      ++bodyLine;
    }
    offset = at - used;
    lines.push_back({bodyLine, offset, text.substr(at, bar - at)});
    if (bar == text.size()) break;
    at = bar + 1;
  }
  return lines;
}

std::size_t ClosingTextLength(const std::vector<std::string>& body) {
  std::size_t length = 0;
  for (const auto& line : body) length += line.size() + 1;
  return body.empty() ? 0 : length - 1;
}

}  // namespace fi::script
