#include "script/closing_text.hpp"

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

std::size_t ClosingTextLength(const std::vector<std::string>& body) {
  std::size_t length = 0;
  for (const auto& line : body) length += line.size() + 1;
  return body.empty() ? 0 : length - 1;
}

}  // namespace fi::script
