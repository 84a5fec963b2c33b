/*
 * Runs both functions over tables of lines and expected results, the parser's cases printing the
 * line they failed on. The caret rule is tested on its own, since the parser hands "^M" through
 * unchanged in the text.
 */
#include "script/batch_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fi::script {
namespace {

TEST(ParseBatchLine, Table) {
  using Kind = BatchLine::Kind;
  struct Case {
    std::string line;
    Kind kind;
    std::string condition;
    bool conditionEnded;
    std::string text;
  };
  // Only the first blank is consumed, so "%%!G2  two" keeps the second in its text. "%% X" and
  // "%%S1" both give an empty condition; conditionEnded tells them apart.
  const std::vector<Case> cases = {
      {"@ECHO OFF^M", Kind::kText, "", false, "@ECHO OFF^M"},
      {"", Kind::kText, "", false, ""},
      {"%%S0 SET BLASTER=A220^M", Kind::kConditional, "S0", true, "SET BLASTER=A220^M"},
      {"%%!G2  two", Kind::kConditional, "!G2", true, " two"},
      {"%% X", Kind::kConditional, "", true, "X"},
      {"%%S1", Kind::kConditional, "", false, ""},
      {"%%CD IN", Kind::kCdIn, "", false, ""},
      {"%%CD OUT", Kind::kCdOut, "", false, ""},
      {"%%CD IN ", Kind::kOtherCd, "", false, ""},
      {"%%CDROM", Kind::kOtherCd, "", false, ""},
      {"%CD IN", Kind::kText, "", false, "%CD IN"},
  };
  for (const auto& c : cases) {
    const BatchLine parsed = ParseBatchLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    EXPECT_EQ(parsed.condition, c.condition) << c.line;
    EXPECT_EQ(parsed.conditionEnded, c.conditionEnded) << c.line;
    EXPECT_EQ(parsed.text, c.text) << c.line;
  }
}

TEST(ApplyCaretRule, Table) {
  // Only the final pair counts: "A^^M" ends in "^M" and keeps its first caret, while the blank
  // after "ECHO^M " moves the caret out of place.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ECHO OFF^M", "ECHO OFF\r\n"},
      {"GAME^^", "GAME "},
      {"^M", "\r\n"},
      {"^^", " "},
      {"GAME", "GAME"},
      {"ECHO^M ", "ECHO^M "},
      {"CD^X", "CD"},
      {"^", "^"},
      {"M", "M"},
      {"", ""},
      {"A^^M", "A^\r\n"},
  };
  for (const auto& [text, out] : cases) EXPECT_EQ(ApplyCaretRule(text), out) << text;
}

}  // namespace
}  // namespace fi::script
