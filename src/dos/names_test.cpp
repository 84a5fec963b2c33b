/*
 * Checks the DOS name rules with tables of names: what truncation and the strict 8.3 test must
 * make of them, and which count as devices. The rows do not depend on one another, and a failing
 * one prints its text.
 */
#include "dos/names.hpp"

#include <gtest/gtest.h>

#include "dos/cp437.hpp"

namespace fi::dos {
namespace {
using namespace fi::literals;

TEST(DosNames, TruncatedOrRefusedAsDosDoes) {
  struct Case {
    std::string component;
    std::optional<std::string> canonical;
    bool valid83;
  };
  const Case cases[] = {
      {"GAME.EXE", "GAME.EXE", true},
      {"game.exe", "game.exe", true},
      {"LONGFILENAME.TEXT", "LONGFILE.TEX", false},
      {"README.", "README", false},
      {"A", "A", true},
      {"$~!(X).{}", "$~!(X).{}", true},
      {"Müll.dat"_cp, "Müll.dat"_cp, true},
      {"A.B.C", std::nullopt, false},
      {".HIDDEN", std::nullopt, false},
      {"*.PAK", std::nullopt, false},
      {"A B", std::nullopt, false},
      {"A+B", std::nullopt, false},
      {"..", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanonicalDosName(c.component), c.canonical) << c.component;
    // False also for a name DOS accepts but stores differently: "README." becomes "README", which
    // is not the input.
    EXPECT_EQ(IsValid83(c.component), c.valid83) << c.component;
  }
}

TEST(DosNames, DevicesWithAnyExtensionInAnyCase) {
  for (const char* device :
       {"CON", "con", "Nul.txt", "PRN.DAT", "AUX", "clock$", "COM1", "com4.x", "LPT1", "LPT3"}) {
    EXPECT_TRUE(IsDeviceName(device)) << device;
  }
  // Near misses: the part before the first dot is compared whole, so "CONFIG" and "COM10" fail and
  // "A.CON" is judged by its "A".
  for (const char* file : {"CONFIG.SYS", "COM", "COM5", "com9.x", "LPT4", "COM10", "LPT0", "NULL", "XCON",
                           "A.CON", "CLOCK", ""}) {
    EXPECT_FALSE(IsDeviceName(file)) << file;
  }
}

}  // namespace
}  // namespace fi::dos
