/*
 * Checks how DOS paths are parsed, resolved, folded, taken apart, joined and compared, and how
 * search patterns match, with tables of texts and expected results. Resolving runs against a
 * lambda that supplies the current directories, so no disk is involved. The later tests build
 * their paths with the parsers, so a parsing error can show up in them too. ASSERT stands where an
 * empty optional would make the following lines meaningless, while EXPECT lets the remaining rows
 * run.
 */
#include "dos/paths.hpp"

#include <gtest/gtest.h>

#include "dos/cp437.hpp"

namespace fi::dos {
namespace {
using namespace fi::literals;

TEST(DosNames, FindPatternsMatchTheFcbWay) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "A?.B" expands to a name field of "A", "?" and six blanks: "A" and "AB" fit, but the "C" of
  // "ABC" meets a blank. "A*.*" fails on ".." because its "A" meets a dot in the first byte.
  const Case cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"*.", "README", true},
      {"*.", "README.TXT", false},
      {"*.PAK", "DATEN.PAK", true},
      {"*.pak", "DATEN.PAK", true},
      {"*.PAK", "DATEN.PAC", false},
      {"DAT*.*", "DATEN.PAK", true},
      {"D*N.PAK", "DX.PAK", true},  // all after "*" is ignored
      {"A?.B", "A.B", true},
      {"A?.B", "AB.B", true},
      {"A?.B", "ABC.B", false},
      {"????????.???", "X", true},
      {"GAME.EXE", "game.exe", true},
      {"GAME.EXE", "GAME.EX", false},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"A*.*", "..", false},
      {"", "A", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesFindPattern(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

// How a text splits, and what it is written out as again.
TEST(DosPaths, ParseAndText) {
  struct Case {  // NOLINT(clang-analyzer-optin.performance.Padding): columns in reading order
    // A view rather than a char pointer, so that the row with a NUL byte keeps all three of its
    // characters.
    std::string_view text;
    bool backslashes;  // read as the installer's own texts
    int drive;         // -1: none, -2: refused
    bool absolute;
    std::vector<std::string> components;
    bool trailing;
    const char* written;
  };
  constexpr bool kDos = false;
  constexpr bool kBackslash = true;
  const Case cases[] = {
      {"C:\\SPIELE\\NEBEL", kDos, 2, true, {"SPIELE", "NEBEL"}, false, "C:\\SPIELE\\NEBEL"},
      {"c:spiele\\", kDos, 2, false, {"spiele"}, true, "C:spiele\\"},
      {"A:", kDos, 0, false, {}, false, "A:"},
      {"A:\\", kDos, 0, true, {}, false, "A:\\"},  // the root has no trailing separator
      {"\\", kDos, -1, true, {}, false, "\\"},
      {"", kDos, -1, false, {}, false, ""},
      {"..\\.\\X.BAT", kDos, -1, false, {"..", ".", "X.BAT"}, false, "..\\.\\X.BAT"},
      {"D:/x/y/", kDos, 3, true, {"x", "y"}, true, "D:\\x\\y\\"},
      {"\\\\A\\\\B", kDos, -1, true, {"A", "B"}, false, "\\A\\B"},
      {"*.*", kDos, -1, false, {"*.*"}, false, "*.*"},
      {"1:\\X", kDos, -2, false, {}, false, ""},
      {std::string_view("A\0B", 3), kDos, -2, false, {}, false, ""},
      // The installer's own texts: "/" is a character, and so is a
      // non-letter before ":".
      {"\\SPIEL/E\\", kBackslash, -1, true, {"SPIEL/E"}, true, "\\SPIEL/E\\"},
      {"C:/X", kBackslash, 2, false, {"/X"}, false, "C:/X"},
      {"1:X", kBackslash, -1, false, {"1:X"}, false, "1:X"},
  };
  for (const auto& c : cases) {
    // ParseBackslashes has no way to refuse; its Path becomes a filled optional here, so both
    // readings share the checks below.
    const auto path = c.backslashes ? Path::ParseBackslashes(c.text) : Path::Parse(c.text);
    ASSERT_EQ(path.has_value(), c.drive != -2) << c.text;
    if (!path) continue;
    EXPECT_EQ(path->drive, c.drive >= 0 ? std::optional<std::uint8_t>(c.drive) : std::nullopt) << c.text;
    EXPECT_EQ(path->absolute, c.absolute) << c.text;
    EXPECT_EQ(path->components, c.components) << c.text;
    EXPECT_EQ(path->trailingSeparator, c.trailing) << c.text;
    // The text need not come back as it went in: "/" is written as "\", and a run of separators
    // shrinks to one.
    EXPECT_EQ(path->Text(), c.written) << c.text;
  }
  // The same three bytes that Parse refuses are one ordinary component here. The explicit length
  // keeps the literal from ending at its NUL.
  const auto nul = Path::ParseBackslashes(std::string_view("A\0B", 3));
  EXPECT_EQ(nul.components, std::vector<std::string>{std::string("A\0B", 3)});
}

TEST(DosPaths, ResolveAgainstTheDrivesCurrentDirectory) {
  struct Case {
    const char* path;
    int drive;  // -1: refused
    bool trailing;
    std::vector<std::string> components;
  };
  // Rows that name no drive run on C, where the current directory is GAMES\OLD. "..\X.BAT" takes
  // off OLD and leaves GAMES; three ".." are one more than the two levels there and are refused.
  const Case cases[] = {
      {"X.BAT", 2, false, {"GAMES", "OLD", "X.BAT"}},
      {"..\\X.BAT", 2, false, {"GAMES", "X.BAT"}},
      {"C:..\\..\\X.BAT", 2, false, {"X.BAT"}},
      {"C:..\\..\\..\\X.BAT", -1, false, {}},  // ".." at the root: path not found, as in DOS
      {"\\..\\ETC", -1, false, {}},
      {"\\GAMES\\..\\..\\ETC", -1, false, {}},
      {".\\A\\.\\B", 2, false, {"GAMES", "OLD", "A", "B"}},
      {"a:\\spiele\\", 0, true, {"spiele"}},
      {"A:", 0, false, {"DISK1"}},
      {"A:\\", 0, false, {}},
      {"D:/x/y", 3, false, {"x", "y"}},
      {"\\LONGDIRNAME\\F.C", 2, false, {"LONGDIRN", "F.C"}},  // cut as DOS cuts
      {"\\F.TEXT", 2, false, {"F.TEX"}},
      {"\\A*\\F", -1, false, {}},
      {"\\A?", -1, false, {}},
      {"\\A B", -1, false, {}},
      {"1:\\X", -1, false, {}},
  };
  // Drive numbers count from 0 for A. A and C have different directories so that "A:" shows the
  // named drive's directory being used, not the current drive's.
  const auto currentOf = [](std::uint8_t d) {
    if (d == 2) return std::vector<std::string>{"GAMES", "OLD"};
    if (d == 0) return std::vector<std::string>{"DISK1"};
    return std::vector<std::string>{};
  };
  for (const auto& c : cases) {
    const auto p = ParseDosPath(c.path, 2, currentOf);
    ASSERT_EQ(p.has_value(), c.drive >= 0) << c.path;
    if (!p) continue;
    EXPECT_EQ(p->drive, c.drive) << c.path;
    // Holds for relative texts too, since the current directory has been put in front of them.
    EXPECT_TRUE(p->absolute) << c.path;
    EXPECT_EQ(p->components, c.components) << c.path;
    EXPECT_EQ(p->trailingSeparator, c.trailing) << c.path;
  }
  struct PatternCase {
    const char* text;
    std::vector<std::string> directory;
    const char* pattern;
  };
  // "..\" ends in a separator, so all of it is directory: OLD is taken off and no pattern remains.
  // "C:" has no components and stays in the current directory.
  const PatternCase patterns[] = {
      {"C:\\GAMES\\*.*", {"GAMES"}, "*.*"},
      {"*.B?T", {"GAMES", "OLD"}, "*.B?T"},
      {"..\\", {"GAMES"}, ""},
      {"C:", {"GAMES", "OLD"}, ""},
  };
  for (const auto& c : patterns) {
    const auto pattern = ParseDosPattern(c.text, 2, currentOf);
    ASSERT_TRUE(pattern) << c.text;
    EXPECT_EQ(pattern->directory.drive, 2) << c.text;
    EXPECT_EQ(pattern->directory.components, c.directory) << c.text;
    // Directory() leaves "C:\GAMES\" with a trailing separator, which ParseDosPattern clears.
    EXPECT_FALSE(pattern->directory.trailingSeparator) << c.text;
    EXPECT_EQ(pattern->pattern, c.pattern) << c.text;
  }
  // The refusal comes from the directory part; the pattern itself is not checked as a name.
  EXPECT_FALSE(ParseDosPattern("\\..\\*.*", 2, currentOf));
}

// The installer's own reading: names untouched, ".." stops at the root.
TEST(DosPaths, FoldedNeverLeavesTheRoot) {
  const std::vector<std::string> current{"A", "B"};
  struct Case {
    const char* text;
    const char* folded;
  };
  // From \A\B, "..\..\..\Y" reaches the root at the second ".." and the third changes nothing.
  // "LONGNAMES.TEXT" stays whole, where Resolved would cut it to "LONGNAME.TEX".
  const Case cases[] = {
      {"..\\x\\.\\y.z", "\\A\\x\\y.z"}, {"..\\..\\..\\Y", "\\Y"},
      {"\\..\\*.*", "\\*.*"},           {"C:LONGNAMES.TEXT", "C:\\A\\B\\LONGNAMES.TEXT"},
      {"a\\..\\", "\\A\\B\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Path::ParseBackslashes(c.text).Folded(current).Text(), c.folded) << c.text;
  }
}

TEST(DosPaths, DirectoryNameAndJoin) {
  struct Case {
    const char* text;
    const char* directory;
    const char* name;
  };
  const Case cases[] = {
      {"A:\\SRC\\*.*", "A:\\SRC\\", "*.*"},
      {"A:\\*.*", "A:\\", "*.*"},
      {"A:*.*", "A:", "*.*"},
      {"X.TXT", "", "X.TXT"},
      {"SUB/X.TXT", "SUB\\", "X.TXT"},
      {"\\SUB\\", "\\SUB\\", ""},
      {"..\\X", "..\\", "X"},
  };
  for (const auto& c : cases) {
    const auto path = Path::Parse(c.text);
    ASSERT_TRUE(path) << c.text;
    EXPECT_EQ(path->Directory().Text(), c.directory) << c.text;
    EXPECT_EQ(path->Name(), c.name) << c.text;
    // Putting the two halves together must give the path again, written with "\". An empty name is
    // skipped because Join would add it as an empty component.
    if (!path->Name().empty()) {
      EXPECT_EQ(path->Directory().Join(path->Name()).Text(), std::string(c.directory) + c.name) << c.text;
    }
  }
  // With no components the single "\" is the root's own, so none is doubled.
  EXPECT_EQ(Path::Root(2).Join("*.*").Text(), "C:\\*.*");
  EXPECT_EQ(Path::Root(2, {"SPIELE"}).Join("*.*").Text(), "C:\\SPIELE\\*.*");
}

TEST(DosPaths, SameAsComparesAsDos) {
  const auto path = [](const char* text) { return *Path::Parse(text); };
  // 84h and 8Eh are "ä" and "Ä" in code page 437, so this holds only through DOS's table, not
  // through UpCase.
  EXPECT_TRUE(path("C:\\Spiele\\\x84rger").SameAs(path("c:/SPIELE/\x8eRGER")));
  EXPECT_FALSE(path("C:\\SPIELE").SameAs(path("D:\\SPIELE")));
  // Without the "\" the path depends on the current directory, so it is a different place even
  // with equal names.
  EXPECT_FALSE(path("C:\\SPIELE").SameAs(path("C:SPIELE")));
  EXPECT_FALSE(path("C:\\SPIELE").SameAs(path("C:\\SPIELE\\X")));
}

}  // namespace
}  // namespace fi::dos
