#include "script/disk_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fi::script {
namespace {

using Kind = DiskLine::Kind;

TEST(ParseDiskLine, Table) {
  struct Case {
    std::string line;
    Kind kind;
    char letter;
    std::string condition;
    std::string argument;
  };
  const std::vector<Case> cases = {
      {"%M A SAVES", Kind::kCommand, 'M', "A", "SAVES"},
      {"%C G1S2 1 *.EXE", Kind::kCommand, 'C', "G1S2", "1 *.EXE"},
      {"%E A @ECHO  two  blanks ", Kind::kCommand, 'E', "A", "@ECHO  two  blanks "},
      // Position 3 is skipped unread, whatever it holds.
      {"%WxA SUB", Kind::kCommand, 'W', "A", "SUB"},
      // R begins with a blank: an empty condition.
      {"%MA SAVES", Kind::kCommand, 'M', "", "SAVES"},
      // No blank from position 4 on: empty condition, empty argument.
      {"%M A", Kind::kCommand, 'M', "", ""},
      {"%G", Kind::kCommand, 'G', "", ""},
      {"%M A ", Kind::kCommand, 'M', "A", ""},
      {"", Kind::kEmpty, 0, "", ""},
      {"%", Kind::kMalformed, 0, "", ""},
      {"M A SAVES", Kind::kMalformed, 0, "", ""},
      {"%m A SAVES", Kind::kMalformed, 0, "", ""},
      {"%X A SAVES", Kind::kMalformed, 0, "", ""},
      {" %M A SAVES", Kind::kMalformed, 0, "", ""},
      {"DISK:", Kind::kMalformed, 0, "", ""},
  };
  for (const auto& c : cases) {
    const DiskLine parsed = ParseDiskLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    if (c.kind != Kind::kCommand) continue;
    EXPECT_EQ(parsed.letter, c.letter) << c.line;
    EXPECT_EQ(parsed.condition, c.condition) << c.line;
    EXPECT_EQ(parsed.argument, c.argument) << c.line;
  }
}

TEST(ParseDiskLine, CutsAt255Characters) {
  const std::string line = "%M A " + std::string(300, 'D');
  EXPECT_EQ(ParseDiskLine(line).argument.size(), 250U);
}

// Why a line is malformed, and what C and P lines name: the checker reports
// these as the reader found them.
TEST(ParseDiskLine, FaultsAndTheDiskFieldsOfCopyAndArchiveLines) {
  using Fault = DiskLine::Fault;
  struct Case {
    std::string line;
    Fault fault;
    bool conditionEnded;
    char diskNumber;
    bool blankBeforeName;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"%C A 1 *.EXE", Fault::kNone, true, '1', true, "*.EXE"},
      {"%P G0 2 DATEN", Fault::kNone, true, '2', true, "DATEN"},
      {"%P A 2xDATEN", Fault::kNone, true, '2', false, "DATEN"},
      {"%C A 1", Fault::kNone, true, '1', false, ""},
      {"%C A ", Fault::kNone, true, ' ', false, ""},
      {"%CA 1 X", Fault::kNone, true, '1', true, "X"},  // the condition field begins with a blank
      {"%C A", Fault::kNone, false, ' ', false, ""},
      {"%M A 1 X", Fault::kNone, true, ' ', false, ""},  // only C and P name a disk
      {"C A 1 X", Fault::kNoPercent, false, ' ', false, ""},
      {"%", Fault::kNoLetter, false, ' ', false, ""},
      {"%c A 1 X", Fault::kUnknownLetter, false, ' ', false, ""},
  };
  for (const auto& c : cases) {
    const DiskLine parsed = ParseDiskLine(c.line);
    EXPECT_EQ(parsed.fault, c.fault) << c.line;
    EXPECT_EQ(parsed.conditionEnded, c.conditionEnded) << c.line;
    EXPECT_EQ(parsed.diskNumber, c.diskNumber) << c.line;
    EXPECT_EQ(parsed.blankBeforeName, c.blankBeforeName) << c.line;
    EXPECT_EQ(parsed.name, c.name) << c.line;
  }
}

TEST(ParseJumpCount, PascalValRules) {
  struct Case {
    std::string text;
    std::int16_t n;
  };
  const std::vector<Case> cases = {
      {"3", 3},         {"  3", 3},         {"+7", 7},     {"-2", -2},      {"0012", 12},
      {"32767", 32767}, {"-32768", -32768}, {"32768", 0},  {"99999999", 0}, {"3 ", 0},
      {"", 0},          {" ", 0},           {"-", 0},      {"3x", 0},       {"x3", 0},
      {"$10", 16},      {"$ff", 255},       {"-$10", -16}, {"$FFFF", -1},   {"$10000", 0},
      {"$", 0},         {"$G", 0},          {"1.5", 0},    {"0x10", 0},     {"+-1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseJumpCount(c.text), c.n) << '"' << c.text << '"';
}

TEST(ReadJumpCount, TellsANumberFromWhatValRefuses) {
  EXPECT_EQ(ReadJumpCount("0"), 0);
  EXPECT_EQ(ReadJumpCount("-$0"), 0);
  EXPECT_EQ(ReadJumpCount("000"), 0);
  for (const char* refused : {"", " ", "3 ", "$", "32768", "$10000", "1.5"}) {
    EXPECT_EQ(ReadJumpCount(refused), std::nullopt) << '"' << refused << '"';
  }
}

TEST(JumpTarget, LandsOnBodyLineNPlusOne) {
  // Label at index 4: body line k is index 4 + k.
  EXPECT_EQ(JumpTarget(4, 3), 4U + 4U);
  EXPECT_EQ(JumpTarget(4, 0), 4U + 1U);
  EXPECT_EQ(JumpTarget(4, -5), 4U + 1U);
}

struct LoopCase {
  std::vector<std::string> body;
  std::size_t jumpLine;  // body line number of the G taken first
  bool endless;
};

TEST(JumpRepeatsForever, FollowsTheWalkWithoutRunningIt) {
  const std::string end = "\xF8";
  const std::vector<LoopCase> cases = {
      {{"%G A 0"}, 1, true},
      {{"%M A X", "%G A 1"}, 2, true},
      // A forward jump onto the terminator or past an ending section.
      {{"%G A 2", "%M A X"}, 1, false},
      {{"%G A 1", "%M A X"}, 1, false},
      // Back, but onto a forward jump that leaves the section: it ends.
      {{"%G A 2", "%G A 9", "%G A 1"}, 3, false},
      // Forward into a loop elsewhere.
      {{"%G A 2", "%M A X", "%G A 2"}, 1, true},
      // Back to before a jump whose condition does not hold.
      {{"%M A X", "%G G1 9", "%G A 0"}, 3, true},
      // Back onto a line that ends the run as malformed.
      {{"%X A", "%G A 0"}, 2, false},
      {{"%M Q1 X", "%G A 0"}, 2, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = {"GR:", end, "DISK:"};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    lines.push_back(end);
    lines.emplace_back("BATCH:");
    lines.push_back(end);
    const Selection selection{};
    EXPECT_EQ(JumpRepeatsForever(lines, 2, 2 + c.jumpLine, selection), c.endless) << c.body.back();
  }
}

TEST(StepDiskSection, OneLineOfTheWalk) {
  using Step = DiskStep::Kind;
  const std::string end = "\xF8";
  // Index 0 is the label; a G1 selection in every case.
  struct Case {
    std::vector<std::string> body;
    std::size_t at;  // body line looked at
    Step kind;
    std::size_t next;  // body line after it; unused where the walk stops
  };
  const Case cases[] = {
      {{"%M A X"}, 1, Step::kCarry, 2},
      {{"%M S1 X"}, 1, Step::kSkip, 2},
      {{""}, 1, Step::kSkip, 2},
      {{"%M A X"}, 2, Step::kEnd, 0},
      {{"%G G1 2", "%M A X"}, 1, Step::kJump, 3},
      {{"%G !G1 0", "%M A X"}, 1, Step::kSkip, 2},
      {{"%G G1 9"}, 1, Step::kJump, 10},
      {{"%M A X", "%G G1 0"}, 2, Step::kEndless, 0},
      {{"M A X"}, 1, Step::kMalformed, 0},
      {{"%M g1 X"}, 1, Step::kMalformed, 0},
      // A condition refused is refused whatever else the line holds.
      {{"%M S1,G1 X"}, 1, Step::kMalformed, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"DISK:"};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    lines.push_back(end);
    const DiskStep step = StepDiskSection(lines, 0, c.at, Selection{1, 0, 0, 0, 0, 0});
    EXPECT_EQ(step.kind, c.kind) << c.body[0];
    if (c.next != 0) {
      EXPECT_EQ(step.next, c.next) << c.body[0];
    }
  }
  EXPECT_EQ(StepDiskSection({"DISK:", "%M A X"}, 0, 2, Selection{}).kind, Step::kNoLine);
}

TEST(CompleteArchiveName, UpperCasesAndAddsPakWithoutAnyDot) {
  EXPECT_EQ(CompleteArchiveName("A:\\SPIEL\\DATEN"), "A:\\SPIEL\\DATEN.PAK");
  EXPECT_EQ(CompleteArchiveName("a:\\spiel\\daten.pak"), "A:\\SPIEL\\DATEN.PAK");
  EXPECT_EQ(CompleteArchiveName("A:\\SPIEL.NEU\\DATEN"), "A:\\SPIEL.NEU\\DATEN");
  EXPECT_EQ(CompleteArchiveName("a:\\\x84rger"), "A:\\\x84RGER.PAK");
}

}  // namespace
}  // namespace fi::script
