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

TEST(DosNames, PathsResolveAgainstTheDrivesCurrentDirectory) {
  struct Case {
    const char* path;
    int drive;  // -1: refused
    bool trailing;
    std::vector<std::string> components;
  };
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
      {"\\LONGDIRNAME\\F.C", 2, false, {"LONGDIRN", "F.C"}},
      {"\\A*\\F", -1, false, {}},
      {"1:\\X", -1, false, {}},
  };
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
    EXPECT_EQ(p->components, c.components) << c.path;
    EXPECT_EQ(p->trailingSeparator, c.trailing) << c.path;
  }
  const auto pattern = ParseDosPattern("C:\\GAMES\\*.*", 0, currentOf);
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->directory.drive, 2);
  EXPECT_EQ(pattern->directory.components, std::vector<std::string>{"GAMES"});
  EXPECT_EQ(pattern->pattern, "*.*");
}

}  // namespace
}  // namespace fi::dos
