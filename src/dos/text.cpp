/*
 * Cuts a text at any of a set of separator characters. The pieces are views into the caller's
 * text, which has to outlive them.
 */
#include "dos/text.hpp"

namespace fi::dos {

std::vector<std::string_view> Split(std::string_view text, std::string_view separators, Pieces pieces) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t end = text.find_first_of(separators);
    const std::string_view piece = text.substr(0, end);
    if (pieces == Pieces::kAll || !piece.empty()) out.push_back(piece);
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end + 1);
  }
}

}  // namespace fi::dos
