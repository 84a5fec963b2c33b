/*
 * Checks the conversion of requirement numbers, the splitting of single lines and the summing of
 * whole sections. ParseRequirement and ParseRequirementLine are run over tables of accepted and
 * refused texts. SumRequirements works on small scripts made with MakeScript, first for totals
 * under a fixed selection, then for missing labels, missing terminators and the index of the
 * refused line. The bodies end with a "°" line unless its absence is what is tested.
 */
#include "script/requirements.hpp"

#include <gtest/gtest.h>

#include "script/test_support.hpp"

namespace fi::script {
namespace {

using testing::MakeScript;

// A nullopt marks a refusal. The range is tested after truncation, so 2147483647.99 is accepted
// and 2147483648 is not.
TEST(ParseRequirementTest, PascalRealSyntaxTruncatedTowardZero) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // "0.000001E6" becomes the digit 1 with scale 6 - 6 = 0: the exponent is applied before anything
  // is cut off, or the result would be 0.
  const Case cases[] = {
      {"1000", 1000},
      {"1000.9", 1000},
      {"-500", -500},
      {"+7", 7},
      {"-0.99", 0},
      {"  42", 42},  // blanks in front are skipped
      {"1E3", 1000},
      {"1.5e+2", 150},
      {"25e-1", 2},
      {"-25E-1", -2},
      {"0.000001E6", 1},
      {"1E-400", 0},
      {"2147483647", 2147483647},
      {"2147483647.99", 2147483647},
      {"-2147483648", INT32_MIN},
      {"000000000000000000012", 12},  // leading zeros do not count as size
      {"42 ", std::nullopt},          // not even a blank after the number
      {"42x", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"1.", std::nullopt},
      {".5", std::nullopt},
      {"1E", std::nullopt},
      {"1E+", std::nullopt},
      {"1,5", std::nullopt},
      {"--1", std::nullopt},
      {"\t1", std::nullopt},
      // Outside the 32-bit range: a requirement no DOS figure can meet or
      // compare with, refused as a malformed script.
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"1E10", std::nullopt},
      {"1E99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseRequirement(c.text), c.value);
  }
}

TEST(SumRequirementsTest, SumsTheLinesWhoseConditionHolds) {
  // Entry 1 is chosen for GR and entry 0 for the other kinds. In the mixed row "G1", "!G0" and
  // "S0" hold, so 100 + 1 + 20 = 121 and the 10000 is left out.
  Selection selection{};
  selection[GR] = 1;
  selection[SND] = 0;
  struct Case {
    std::vector<std::string> body;
    SumStatus status;
    std::int64_t total;
  };
  const Case cases[] = {
      {{}, SumStatus::kOk, 0},
      {{"A 1000.9", "A -500"}, SumStatus::kOk, 500},
      {{"G1 100", "G0 10000", "!G0 1", "S0 20"}, SumStatus::kOk, 121},
      {{"A  300"}, SumStatus::kOk, 300},       // two blanks: the number has one in front
      {{"G0 12x"}, SumStatus::kMalformed, 0},  // a bad number counts though its condition fails
      {{"A 5 "}, SumStatus::kMalformed, 0},    // trailing blank
      {{"500"}, SumStatus::kOk, 0},            // no blank: empty condition, never holds
      {{"500x"}, SumStatus::kMalformed, 0},
      {{"g1 5"}, SumStatus::kMalformed, 0},  // the condition's letter is checked too
      {{"A 2147483647", "A 2147483647"}, SumStatus::kOk, 4294967294},  // no wrap round
  };
  for (const auto& c : cases) {
    // Label and terminator are put round the body here, so a row lists body lines alone and the
    // empty row is a valid section with total 0.
    std::vector<std::string> lines{"DFREE:"};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    lines.emplace_back("°");
    const auto sum = SumRequirements(MakeScript(lines), "DFREE:", selection);
    SCOPED_TRACE(c.body.empty() ? "(empty)" : c.body.front());
    EXPECT_EQ(sum.status, c.status);
    // The total is compared only for a good section; a refused one is judged by its status.
    if (c.status == SumStatus::kOk) {
      EXPECT_EQ(sum.total, c.total);
    }
  }
}

TEST(SumRequirementsTest, MissingLabelOrTerminator) {
  const Selection selection{};
  EXPECT_EQ(SumRequirements(MakeScript({"MFREE:", "A 1", "°"}), "DFREE:", selection).status,
            SumStatus::kMissing);
  // Labels match exactly, so the lower-case one is not found.
  EXPECT_EQ(SumRequirements(MakeScript({"dfree:", "A 1", "°"}), "DFREE:", selection).status,
            SumStatus::kMissing);
  EXPECT_EQ(SumRequirements(MakeScript({"DFREE:", "A 1"}), "DFREE:", selection).status,
            SumStatus::kMalformed);
  // The first label counts.
  const auto first =
      SumRequirements(MakeScript({"DFREE:", "A 1", "°", "DFREE:", "A 2", "°"}), "DFREE:", selection);
  // A total of 1 shows that reading stops at the first terminator: the second section alone would
  // give 2, both together 3.
  EXPECT_EQ(first.total, 1);
}

TEST(ParseRequirementLineTest, SplitsAtTheFirstBlankAndSaysWhyANumberIsRefused) {
  using Fault = RequirementLine::Fault;
  struct Case {
    std::string line;
    std::string condition;
    std::string number;
    bool conditionEnded;
    Fault fault;
  };
  // Blanks after the first stay with the number, where leading ones are allowed. "A" with three
  // blanks leaves two blanks and no digit, so trimming cannot rescue it and the fault is
  // kNotANumber.
  const Case cases[] = {
      {"G0 1200", "G0", "1200", true, Fault::kNone},
      {"A  300", "A", " 300", true, Fault::kNone},
      {"500", "", "500", false, Fault::kNone},
      {"A 5 ", "A", "5 ", true, Fault::kTrailingBlank},
      {"A 5x", "A", "5x", true, Fault::kNotANumber},
      {"A ", "A", "", true, Fault::kNotANumber},
      {"A   ", "A", "  ", true, Fault::kNotANumber},
      {"A 9999999999 ", "A", "9999999999 ", true, Fault::kNotANumber},  // out of range, blank or not
  };
  for (const auto& c : cases) {
    const RequirementLine parsed = ParseRequirementLine(c.line);
    EXPECT_EQ(parsed.condition, c.condition) << c.line;
    EXPECT_EQ(parsed.number, c.number) << c.line;
    EXPECT_EQ(parsed.conditionEnded, c.conditionEnded) << c.line;
    EXPECT_EQ(parsed.fault, c.fault) << c.line;
    // Value and fault must agree: a number is held exactly when no fault is set.
    EXPECT_EQ(parsed.value.has_value(), c.fault == Fault::kNone) << c.line;
  }
}

TEST(SumRequirementsTest, NamesTheFirstRefusedLine) {
  using Fault = RequirementSum::Fault;
  const Selection selection{};
  const auto number =
      SumRequirements(MakeScript({"X", "DFREE:", "A 1", "G0 1x", "g 2", "°"}), "DFREE:", selection);
  // The "G0" line at index 3 is refused for its number before its condition is looked at, and the
  // "g" line after it is not reached.
  EXPECT_EQ(number.fault, Fault::kBadNumber);
  EXPECT_EQ(number.faultLine, 3U);
  const auto condition = SumRequirements(MakeScript({"DFREE:", "A 1", "g 2", "°"}), "DFREE:", selection);
  // Here the number 2 converts, so the refusal comes from the letter "g", at script index 2 with
  // the label at 0.
  EXPECT_EQ(condition.fault, Fault::kBadCondition);
  EXPECT_EQ(condition.faultLine, 2U);
  EXPECT_EQ(SumRequirements(MakeScript({"DFREE:", "A 1"}), "DFREE:", selection).fault, Fault::kNoTerminator);
  EXPECT_EQ(SumRequirements(MakeScript({"DFREE:", "A 1", "°"}), "DFREE:", selection).fault, Fault::kNone);
}

}  // namespace
}  // namespace fi::script
