#pragma once
// The END: section: its body lines make the text of the closing box.
#include <cstddef>
#include <string>
#include <vector>

namespace fi::script {

// The closing box's text: the lines joined by "|", cut to 255 characters.
std::string ClosingText(const std::vector<std::string>& body);

// The length of the joined text before the cut.
std::size_t ClosingTextLength(const std::vector<std::string>& body);

}  // namespace fi::script
