#include "dos/upper_case.hpp"

#include <gtest/gtest.h>

#include "dos/cp437.hpp"

namespace fi::dos {
namespace {

TEST(UpperCase, PascalsLettersOnlyAndTheCountryTable) {
  struct Case {
    std::string text;
    std::string upCase;
    std::string upperDos;
  };
  // Texts in UTF-8, compared as code page 437.
  const Case cases[] = {
      {"readme.txt", "README.TXT", "README.TXT"},
      {"a-z_{}~", "A-Z_{}~", "A-Z_{}~"},
      {"ärger", "äRGER", "ÄRGER"},
      {"müll.dat", "MüLL.DAT", "MÜLL.DAT"},
      {"café", "CAFé", "CAFÉ"},
      {"pâte", "PâTE", "PATE"},  // â has no capital in the code page: the plain letter
      {"ñÿ", "ñÿ", "ÑY"},
  };
  for (const auto& c : cases) {
    const std::string text = cp437::FromUtf8(c.text);
    EXPECT_EQ(UpCase(text), cp437::FromUtf8(c.upCase)) << c.text;
    EXPECT_EQ(UpperDos(text), cp437::FromUtf8(c.upperDos)) << c.text;
  }
}

}  // namespace
}  // namespace fi::dos
