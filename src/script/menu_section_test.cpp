/*
 * Checks how a menu body is divided into entries and when a section is accepted, missing or
 * refused. The first test calls EntryStarts on bare bodies; the other two run ReadMenuSection on
 * small scripts put together with MakeScript and Section. One of these looks at status and size
 * limits, the other at the fault behind a refusal and the line counts kept with it.
 */
#include "script/menu_section.hpp"

#include <gtest/gtest.h>

#include "script/test_support.hpp"

namespace fi::script {
namespace {

using testing::MakeScript;
using testing::Section;

TEST(EntryStartsTest, DivisionOfTheBody) {
  struct Case {
    std::vector<std::string> body;
    std::vector<std::int16_t> starts;
  };
  const Case cases[] = {
      {{}, {}},
      {{"A", "help", "~", "B", "h1", "h2", "~"}, {0, 3, 7}},
      {{"A", "~"}, {0, 2}},                       // a trailing "~" makes no empty entry
      {{"A", "x", "y"}, {0, 3}},                  // no "~": one entry named by its first line
      {{"A", "~", "~", "B", "~"}, {0, 2, 3, 5}},  // two in a row: an entry named "~"
      {{"~"}, {0, 1}},
      {{"A", "~", "B"}, {0, 2, 3}},  // the last entry's last line is its name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.body));
    EXPECT_EQ(EntryStarts(c.body), c.starts);
  }
}

TEST(ReadMenuSectionTest, StatusesAndLimits) {
  const std::string long90(90, 'x');
  // Builds entries of linesEach lines, name and closing "~" included, so linesEach must be at
  // least 2 for the count to come out right.
  auto body = [](int entries, int linesEach) {
    std::vector<std::string> lines;
    for (int e = 0; e < entries; ++e) {
      lines.push_back("E" + std::to_string(e));
      for (int k = 2; k < linesEach; ++k) lines.emplace_back("h");
      lines.emplace_back("~");
    }
    return lines;
  };
  {
    const auto menu = ReadMenuSection(MakeScript(Section("GR:", "Grafik", {long90, "~"})), "GR:");
    EXPECT_EQ(menu.status, MenuStatus::kOk);
    EXPECT_EQ(menu.title, "Grafik");
    EXPECT_EQ(menu.lines.front(), std::string(80, 'x'));
  }
  EXPECT_EQ(ReadMenuSection(MakeScript(Section("gr:", "T", {"A", "~"})), "GR:").status, MenuStatus::kMissing);
  EXPECT_EQ(ReadMenuSection(MakeScript({"GR:"}), "GR:").status, MenuStatus::kMalformed);
  EXPECT_EQ(ReadMenuSection(MakeScript({"GR:", "T", "A", "~"}), "GR:").status, MenuStatus::kMalformed);
  // 15 entries is the most accepted. The 16 entries of two lines below make only 32 body lines, so
  // the entry count alone causes that refusal.
  EXPECT_EQ(ReadMenuSection(MakeScript(Section("GR:", "T", body(15, 3))), "GR:").status, MenuStatus::kOk);
  EXPECT_EQ(ReadMenuSection(MakeScript(Section("GR:", "T", body(16, 2))), "GR:").status,
            MenuStatus::kMalformed);
  EXPECT_EQ(ReadMenuSection(MakeScript(Section("GR:", "T", body(1, 256))), "GR:").status, MenuStatus::kOk);
  EXPECT_EQ(ReadMenuSection(MakeScript(Section("GR:", "T", body(1, 257))), "GR:").status,
            MenuStatus::kMalformed);
  const auto empty = ReadMenuSection(MakeScript(Section("GR:", "T", {})), "GR:");
  EXPECT_EQ(empty.status, MenuStatus::kOk);
  EXPECT_EQ(empty.EntryCount(), 0);
}

TEST(ReadMenuSectionTest, SaysWhyASectionIsRefused) {
  using Fault = MenuSection::Fault;
  auto lines = [](int n) { return std::vector<std::string>(static_cast<std::size_t>(n), "x"); };
  struct Case {
    std::vector<std::string> lines;
    Fault fault;
    std::size_t bodyLines;
  };
  // Each oversized row breaks one limit: 300 lines of "x" form a single entry, while 32 lines of
  // "~" form 32 entries, well within 256 lines.
  const Case cases[] = {
      {Section("GR:", "T", {"A", "~"}), Fault::kNone, 2},
      {{"GR:"}, Fault::kNoTitle, 0},
      {{"GR:", "T", "A", "~"}, Fault::kNoTerminator, 2},
      {Section("GR:", "T", lines(300)), Fault::kTooManyLines, 300},
      {Section("GR:", "T", std::vector<std::string>(32, "~")), Fault::kTooManyEntries, 32},
  };
  for (const auto& c : cases) {
    const auto menu = ReadMenuSection(MakeScript(c.lines), "GR:");
    EXPECT_EQ(menu.fault, c.fault) << c.lines.size();
    EXPECT_EQ(menu.bodyLines, c.bodyLines) << c.lines.size();
  }
  // A body too long for the menu is kept whole, up to what 16 bits can number.
  EXPECT_EQ(ReadMenuSection(MakeScript(Section("GR:", "T", lines(300))), "GR:").lines.size(), 300U);
  const auto huge = ReadMenuSection(MakeScript(Section("GR:", "T", lines(40000))), "GR:");
  EXPECT_EQ(huge.lines.size(), kMenuLinesKept);
  EXPECT_EQ(huge.bodyLines, 40000U);
  // The closing element numbers the lines kept, and 32,767 is the largest int16_t; the 40,000
  // counted would not fit.
  EXPECT_EQ(huge.entryStart.back(), 32767);
  const auto menu = ReadMenuSection(MakeScript({"X", "GR:", "T", "A", "°"}), "GR:");
  EXPECT_EQ(menu.LineIndex(0), 3U);
}

}  // namespace
}  // namespace fi::script
