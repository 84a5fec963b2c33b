/*
 * Draws and erases one status line with a carriage return and an erase-to-end sequence; shown_
 * remembers the text on it, and while it is non-empty there is something to clear.
 */
#include "tools/progress_line.hpp"

#include <algorithm>

namespace fi::tools {

namespace {

constexpr std::size_t kWidth = 79;

}  // namespace

void ProgressLine::Show(std::string_view text) {
  if (!enabled_) return;
  text = text.substr(0, kWidth);
  if (!shown_.empty() && text == shown_) return;
  err_ << "\r\x1b[K" << text << std::flush;
  shown_ = text;
  if (shown_.empty()) shown_ = " ";  // a line was still taken
}

void ProgressLine::Clear() {
  if (!enabled_ || shown_.empty()) return;
  err_ << "\r\x1b[K" << std::flush;
  shown_.clear();
}

std::string ProgressBar(std::size_t done, std::size_t total, std::size_t width) {
  // A total of 0 counts as finished, and `done` above `total` stays at a full bar. 3 of 8 at width
  // 20 gives 60 / 8 = 7 filled.
  const std::size_t filled = total == 0 ? width : std::min(width, done * width / total);
  return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
}

}  // namespace fi::tools
