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
  const std::string text = ClosingText({long200, std::string(100, 'b')});
  EXPECT_EQ(text, long200 + "|" + std::string(53, 'b'));
  EXPECT_EQ(ClosingText({std::string(254, 'c')}), std::string(254, 'c'));
}

TEST(ClosingTextLength, TheJoinedTextBeforeTheCut) {
  EXPECT_EQ(ClosingTextLength({}), 0U);
  EXPECT_EQ(ClosingTextLength({""}), 0U);
  EXPECT_EQ(ClosingTextLength({"AB", "C"}), 4U);
  EXPECT_EQ(ClosingTextLength({std::string(200, 'a'), std::string(100, 'b')}), 301U);
}

}  // namespace
}  // namespace fi::script
