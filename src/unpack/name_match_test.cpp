/*
 * Pins down DOS-style name handling with fixed inputs and expected results: matching a pattern
 * against a name, comparing wildcards, splitting a path and building a full one. The tests share
 * no state, and the tabled ones print the failing row's input.
 */
#include "unpack/name_match.hpp"

#include <gtest/gtest.h>

namespace fi::unpack {
namespace {

TEST(NameMatch, PatternsAgainstNames) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "GAME.EXE", true},
      {"*.*", "README", true},
      {"*.*", "SUB\\GAME.EXE", false},  // another directory
      {"*.*", "SUB/GAME.EXE", true},    // "/" is an ordinary character
      {"*.*", "..\\GAME.EXE", false},
      {"\\SPIEL\\*.EXE", "game.exe", true},
      {"G?ME.*", "GAME.DAT", true},
      {"G?ME.*", "GAMES.DAT", false},
      {"?", "X", true},
      {"?", "", false},
      {"LONGNAME.TXT", "LONGNAMES.TXT", true},
      {"GAME.EXE", "G*.EXE", true},  // wildcards count on either side
      {"*.EXE", "GAME.COM", false},
      {"C:*.*", "A.B", true},
      {"D:*.*", "A.B", false},
  };
  for (const auto& c : cases) {
    // The last two arguments act as current drive and directory, so "\SPIEL\*.EXE" accepts a bare
    // game.exe while "D:*.*" fails on the drive alone. LONGNAMES.TXT matches because its base is
    // cut to eight characters, LONGNAME.
    EXPECT_EQ(NameMatchesPattern(c.pattern, c.name, 'C', "\\SPIEL"), c.match) << c.pattern << " / " << c.name;
  }
}

TEST(NameMatch, WildcardMatchEdges) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  };
  // "*" accepts nothing at all, but "?" needs a character. Letter case is ignored for ASCII, yet
  // two different bytes above 7Fh stay different.
  const Case cases[] = {{"*", "", true},   {"", "X", false},      {"A*", "A", true},      {"*X", "", false},
                        {"", "", true},    {"a*c", "ABBC", true}, {"A*C", "ABB", false},  {"*", "*", true},
                        {"?*", "", false}, {"ab", "AB", true},    {"\x84", "\x8E", false}};
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
}

TEST(NameMatch, Parts) {
  EXPECT_EQ(ExtensionPart("X"), "");
  EXPECT_EQ(ExtensionPart("X."), "");
  EXPECT_EQ(ExtensionPart("A.TEXT"), "TEX");
  // The dot belongs to the directory, before the last backslash, so FILE has no extension.
  EXPECT_EQ(ExtensionPart("DIR.X\\FILE"), "");
  EXPECT_EQ(NamePart("C:\\DIR\\VERYLONGNAME.TXT"), "VERYLONG");
  EXPECT_EQ(DirectoryPart("C:\\DIR\\FILE"), "C:\\DIR\\");
  EXPECT_EQ(DirectoryPart("A/B"), "");
}

TEST(NameMatch, FullPathForm) {
  struct Case {
    const char* path;
    const char* full;
  };
  // In the first row ".." drops B, "x" is added and "." changes nothing, which leaves \A\X.
  const Case cases[] = {
      {"..\\x\\.\\y.z", "C:\\A\\X\\Y.Z"},
      {"..\\..\\..\\Y", "C:\\Y"},  // never above the root
      {"", "C:\\A\\B\\"},          // the directory itself
      {"d:", "D:\\A\\B\\"},
      {"\\", "C:\\"},
      {"x/y\\", "C:\\A\\B\\X/Y\\"},  // "/" is a character
      {"1:x:y", "1:\\A\\B\\X:Y"},    // whatever stands before ":" is the drive
  };
  for (const auto& c : cases) EXPECT_EQ(FullPathForm(c.path, 'c', "\\A\\B"), c.full) << c.path;
}

}  // namespace
}  // namespace fi::unpack
