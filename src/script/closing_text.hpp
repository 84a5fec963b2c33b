#pragma once
// The END: section: its body lines make the text of the closing box.
#include <cstddef>
#include <string>
#include <vector>

namespace fi::script {

// The closing box has room for ten lines of seventy characters (the message
// box's limits); it cuts what goes beyond.
inline constexpr std::size_t kClosingBoxLines = 10;
inline constexpr std::size_t kClosingBoxLineMax = 70;

// The closing box's text: the lines joined by "|", cut to 255 characters.
std::string ClosingText(const std::vector<std::string>& body);

// A line of the closing box and where it comes from: a body line holds
// several box lines when it has a "|" of its own.
struct ClosingBoxLine {
  std::size_t bodyLine = 0;  // 0-based
  std::size_t offset = 0;    // of its first character in that body line
  std::string text;
};
// The box lines of ClosingText, all of them, the ones the box drops
// included.
std::vector<ClosingBoxLine> ClosingBoxLines(const std::vector<std::string>& body);

// The length of the joined text before the cut.
std::size_t ClosingTextLength(const std::vector<std::string>& body);

}  // namespace fi::script
