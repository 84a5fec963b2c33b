#pragma once
// Small text rules every room reads its inputs by: the pieces between
// separators (a box text's lines, a manifest's fields, a command tail's
// words, a path's components).
#include <string_view>
#include <vector>

namespace fi::dos {

enum class Pieces {
  kAll,       // "A||B" is three pieces, "" one
  kNonEmpty,  // runs of separators count as one, and none at either end
};

// The pieces of text between any of the characters of separators.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators,
                                    Pieces pieces = Pieces::kAll);

}  // namespace fi::dos
