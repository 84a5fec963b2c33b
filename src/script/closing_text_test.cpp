/*
 * Checks the joined text, its length before the cut, and the way back from box lines to body
 * lines. The long inputs sit around the 255 character limit, where the cut and the dropped last
 * character interact.
 */
#include "script/closing_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fi::script {
namespace {

TEST(ClosingText, JoinsAndCuts) {
  EXPECT_EQ(ClosingText({"FIRST", "SECOND"}), "FIRST|SECOND");
  EXPECT_EQ(ClosingText({}), "");
  EXPECT_EQ(ClosingText({""}), "");
  EXPECT_EQ(ClosingText({"", ""}), "|");
  // Cut at 255, then the last kept character goes as the "|" would have.
  const std::string long200(200, 'a');
  // 200 + 1 + 100 + 1 characters are cut to 255, and dropping the last leaves 254: 200 of "a", the
  // bar and 53 of "b".
  const std::string text = ClosingText({long200, std::string(100, 'b')});
  EXPECT_EQ(text, long200 + "|" + std::string(53, 'b'));
  // With its bar this is exactly 255, which is not over the limit, so only the bar goes.
  EXPECT_EQ(ClosingText({std::string(254, 'c')}), std::string(254, 'c'));
}

TEST(ClosingTextLength, TheJoinedTextBeforeTheCut) {
  EXPECT_EQ(ClosingTextLength({}), 0U);
  EXPECT_EQ(ClosingTextLength({""}), 0U);
  EXPECT_EQ(ClosingTextLength({"AB", "C"}), 4U);
  EXPECT_EQ(ClosingTextLength({std::string(200, 'a'), std::string(100, 'b')}), 301U);
}

TEST(ClosingBoxLines, EachBoxLineWithItsBodyLine) {
  struct Place {
    std::size_t bodyLine, offset;
    std::string text;
  };
  auto places = [](const std::vector<std::string>& body) {
    std::vector<Place> out;
    for (const auto& l : ClosingBoxLines(body)) out.push_back({l.bodyLine, l.offset, l.text});
    return out;
  };
  // The sizes are compared first because the loop indexes b by the length of a.
  auto same = [](const std::vector<Place>& a, const std::vector<Place>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].bodyLine != b[i].bodyLine || a[i].offset != b[i].offset || a[i].text != b[i].text)
        return false;
    }
    return true;
  };
  EXPECT_TRUE(same(places({"FIRST", "SECOND"}), {{0, 0, "FIRST"}, {1, 0, "SECOND"}}));
  // A "|" inside a body line splits it; empty body lines are box lines too.
  EXPECT_TRUE(same(places({"A|BC", "", "D"}), {{0, 0, "A"}, {0, 2, "BC"}, {1, 0, ""}, {2, 0, "D"}}));
  EXPECT_TRUE(same(places({"A|", "B"}), {{0, 0, "A"}, {0, 2, ""}, {1, 0, "B"}}));
  // What the cut at 255 leaves.
  EXPECT_TRUE(same(places({std::string(200, 'a'), std::string(100, 'b')}),
                   {{0, 0, std::string(200, 'a')}, {1, 0, std::string(53, 'b')}}));
}

}  // namespace
}  // namespace fi::script
