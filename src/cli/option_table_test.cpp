/*
 * Checks the option parser, the help text and the operand check against two small tables, one with
 * long options only and one that mixes short and long. Most tests run a list of cases through one
 * function and compare a single string, for which Summary flattens a parse result. The parser
 * keeps its state in globals, so the many parses in one process also show that each starts afresh.
 */
#include "cli/option_table.hpp"

#include <gtest/gtest.h>

namespace fi::cli {
namespace {

using Words = std::vector<std::string>;

// "keys" is also the beginning of "keys-file", which the cases on exact names and ambiguous
// abbreviations need.
constexpr Option kLong[] = {
    {"drive", 0, "L=MEDIUM", "give a drive a medium"},
    {"headless", 0, "", "no terminal"},
    {"keys", 0, "SEQ", "keys first"},
    {"keys-file", 0, "FILE", "keys from a file"},
};

// Holds rows with a short name only, a long name only and both. "-d" and "-o" belong to scope 1,
// and the other rows, with scope 0, apply everywhere.
constexpr Option kShort[] = {
    {"", 'd', "DIR", "into DIR", 1}, {"", 'q', "", "quiet"},         {"", 'o', "", "overwrite", 1},
    {"key", 0, "HEX", "the key"},    {"help", 'h', "", "this help"},
};

// "name=value" for each given option, then the operands.
std::string Summary(std::span<const Option> table, const Parsed& p) {
  // An option without a value still gets its '=', and one with both names appears under the long
  // one: "-h" becomes "--help=".
  std::string s;
  for (const Given& g : p.given) s += OptionName(table[g.row]) + "=" + g.value + " ";
  s += "|";
  for (const std::string& w : p.operands) s += " " + w;
  return s;
}

TEST(OptionTable, LongOnlyLeavesEveryOtherWordInPlace) {
  struct Case {
    Words words;
    std::string expected;
  };
  // In "--drive=C=/x" only the first '=' separates name and value, so the value is "C=/x".
  const Case cases[] = {
      {{"--drive", "A=.", "--drive=C=/x", "w"}, "--drive=A=. --drive=C=/x | w"},
      // The installer has no short options: these are DOS words.
      {{"-h", "/?", "-x", "-", "--headless", "-qv"}, "--headless= | -h /? -x - -qv"},
      // A value is the next word whatever it looks like.
      {{"--keys", "-x", "--keys", "--", "a"}, "--keys=-x --keys=-- | a"},
      {{"a", "--", "--headless", "b"}, "| a --headless b"},
      {{"--head", "--keys-f", "k"}, "--headless= --keys-file=k |"},  // unambiguous abbreviations
      {{"--keys", "x"}, "--keys=x |"},                               // exact beats a longer name
      {{"", " "}, "|   "},                                           // an empty and a blank word stay words
  };
  // The error is compared first, so that a refused word shows its reason and not just a differing
  // summary.
  for (const Case& c : cases) {
    const Parsed p = Parse(kLong, c.words, Style::kLongOnly);
    EXPECT_EQ(p.error, "") << c.expected;
    EXPECT_EQ(Summary(kLong, p), c.expected);
  }
}

TEST(OptionTable, ShortOptionsBundleAndMixWithOperands) {
  struct Case {
    Words words;
    std::string expected;
  };
  // In "-qdout" q takes no value, so d is read as the next option, and the rest of the word,
  // "out", is its value. A lone "-" is an operand.
  const Case cases[] = {
      {{"extract", "-qo", "A.PAK", "-d", "out"}, "-q= -o= -d=out | extract A.PAK"},
      {{"-qdout", "x"}, "-q= -d=out | x"},
      {{"--key=ab", "x", "--key", "cd"}, "--key=ab --key=cd | x"},
      {{"x", "--", "-q", "--key"}, "| x -q --key"},
      {{"-", "-h"}, "--help= | -"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(kShort, c.words, Style::kShortAndLong);
    EXPECT_EQ(p.error, "") << c.expected;
    EXPECT_EQ(Summary(kShort, p), c.expected);
  }
}

TEST(OptionTable, RefusedWordsSayWhy) {
  struct Case {
    std::span<const Option> table;
    Style style;
    Words words;
    std::string error;
  };
  // In "-qx" the q is accepted before x is refused, and the message names only the x. "--k" fits
  // two names and equals neither, so both are listed.
  const Case cases[] = {
      {kLong, Style::kLongOnly, {"--bogus"}, "unknown option --bogus"},
      {kLong, Style::kLongOnly, {"--bogus=1"}, "unknown option --bogus"},
      {kLong, Style::kLongOnly, {"--drive"}, "--drive needs L=MEDIUM"},
      {kLong, Style::kLongOnly, {"--headless=yes"}, "--headless takes no value"},
      {kLong, Style::kLongOnly, {"--k", "x"}, "ambiguous option --k (--keys, --keys-file)"},
      {kShort, Style::kShortAndLong, {"-x"}, "unknown option -x"},
      {kShort, Style::kShortAndLong, {"-qx"}, "unknown option -x"},
      {kShort, Style::kShortAndLong, {"x", "-d"}, "-d needs DIR"},
      {kShort, Style::kShortAndLong, {"--key"}, "--key needs HEX"},
      {kShort, Style::kShortAndLong, {"--help=1"}, "--help takes no value"},
  };
  for (const Case& c : cases) {
    // The label takes the first word, so every case needs at least one.
    EXPECT_EQ(Parse(c.table, c.words, c.style).error, c.error) << c.words[0];
  }
  // A parse after a refused one starts afresh.
  EXPECT_EQ(Summary(kShort, Parse(kShort, {"-q", "a"}, Style::kShortAndLong)), "-q= | a");
}

TEST(OptionTable, HelpListsTheRowsOfAScope) {
  // "-h, --help" is the longest left column with ten characters, so each help text starts after
  // two blanks, ten columns and two more blanks.
  EXPECT_EQ(OptionHelp(kShort, 1),
            "  -d DIR      into DIR\n"
            "  -q          quiet\n"
            "  -o          overwrite\n"
            "  --key HEX   the key\n"
            "  -h, --help  this help\n");
  // Scope 2 shares no bit with the row of "-d", which is therefore left out.
  EXPECT_EQ(OptionHelp(kShort, 2).find("-d DIR"), std::string::npos);
}

TEST(OptionTable, OperandCountsSayWhatIsMissingOrExtra) {
  struct Case {
    std::string_view synopsis;
    Words operands;
    std::string result;
  };
  // A bare "..." needs at least one operand, while in brackets it accepts none. An empty synopsis
  // allows no operands at all.
  const Case cases[] = {
      {"ARCHIVE", {}, "missing ARCHIVE"},
      {"ARCHIVE", {"a"}, ""},
      {"ARCHIVE", {"a", "b"}, "unexpected operand 'b'"},
      {"IN OUT", {"a"}, "missing OUT"},
      {"ARCHIVE FILE...", {"a"}, "missing FILE"},
      {"ARCHIVE FILE...", {"a", "b", "c"}, ""},
      {"ARCHIVE [MEMBER-PATTERN...]", {"a"}, ""},
      {"ARCHIVE [MEMBER-PATTERN...]", {"a", "*.TXT", "B"}, ""},
      {"[DIR]", {}, ""},
      {"[DIR]", {"a", "b"}, "unexpected operand 'b'"},
      {"", {"x"}, "unexpected operand 'x'"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckOperands(c.synopsis, c.operands), c.result) << c.synopsis;
}

}  // namespace
}  // namespace fi::cli
