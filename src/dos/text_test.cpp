/*
 * Checks the splitter with a table of texts, separator sets and expected pieces, with empty pieces
 * kept and skipped.
 */
#include "dos/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fi::dos {
namespace {

TEST(DosText, SplitKeepsOrSkipsEmptyPieces) {
  struct Case {
    const char* text;
    const char* separators;
    Pieces pieces;
    std::vector<std::string_view> out;
  };
  // "A||B|" has three separators and therefore four pieces; an empty text gives one empty piece or
  // none.
  const Case cases[] = {
      {"A|B", "|", Pieces::kAll, {"A", "B"}},
      {"A||B|", "|", Pieces::kAll, {"A", "", "B", ""}},
      {"", "|", Pieces::kAll, {""}},
      {"  A \t B  ", " \t", Pieces::kNonEmpty, {"A", "B"}},
      {"\\A/B\\\\C\\", "\\/", Pieces::kNonEmpty, {"A", "B", "C"}},
      {"", "\\", Pieces::kNonEmpty, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text, c.separators, c.pieces), c.out) << c.text;
}

}  // namespace
}  // namespace fi::dos
