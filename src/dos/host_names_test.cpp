#include "dos/host_names.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "dos/cp437.hpp"

namespace fi::dos {
namespace {
using namespace fi::literals;

TEST(HostNames, ADosNameIsItsStoredNameSpelledInUtf8) {
  struct Case {
    std::string dos;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"GAME.EXE", "GAME.EXE"},
      {"readme.txt", "readme.txt"},  // the case as spelled
      {"\x8eRGER.TXT", "ÄRGER.TXT"},
      {"üBER.ß"_cp, "üBER.ß"},
      {"LONGFILENAME.TEXT", "LONGFILE.TEX"},  // cut as DOS cuts it
      {"README.", "README"},
      {"A B.TXT", std::nullopt},
      {"*.TXT", std::nullopt},
      {"A.B.C", std::nullopt},
      {"BAD\x01.TXT", std::nullopt},
      {"\xff", std::nullopt},
      {"..", std::nullopt},
      {"", std::nullopt},
      {"CON", std::nullopt},
      {"nul.txt", std::nullopt},
      {"LPT3.DAT", std::nullopt},
      {"COM5.DAT", "COM5.DAT"},  // no device to DOS
  };
  for (const auto& c : cases) EXPECT_EQ(HostNameOfDosName(c.dos), c.host) << c.dos;
}

TEST(HostNames, AHostNameIsThereForDosOnlyAsAnUpperCase83Name) {
  struct Case {
    const char* host;
    std::optional<std::string> dos;
  };
  const Case cases[] = {
      {"readme.txt", "README.TXT"},
      {"Setup.Exe", "SETUP.EXE"},
      {"müll.dat", "MÜLL.DAT"_cp},  // UTF-8 on the host, code page 437 for DOS
      {"ärger.txt", "\x8eRGER.TXT"},
      {"longfilename.txt", std::nullopt},
      {".git", std::nullopt},
      {".A", std::nullopt},
      {"a.tar.gz", std::nullopt},
      {"a b.txt", std::nullopt},
      {"snow\xe2\x98\x83.txt", std::nullopt},  // a character the code page lacks
      {"\xc4rger.txt", std::nullopt},          // not UTF-8
      {"bad\x01", std::nullopt},
      {"con", std::nullopt},
      {"Aux.Dat", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DosNameOfHostName(c.host), c.dos) << c.host;
  // Both ways round: what the installer creates is found again by its name.
  for (const std::string dos : {"GAME.EXE", "readme.txt", "\x8eRGER.TXT", "\x94l.\x9a"}) {
    EXPECT_EQ(DosNameOfHostName(*HostNameOfDosName(dos)), UpperDos(dos)) << dos;
  }
}

TEST(HostNames, OfTwinsTheFirstInByteOrderIsMeantThenTheNext) {
  HostDirectory<int> directory;
  EXPECT_TRUE(directory.Add("gone.txt", 1));
  EXPECT_TRUE(directory.Add("Gone.Txt", 2));
  EXPECT_TRUE(directory.Add("GONE.TXT", 3));
  EXPECT_TRUE(directory.Add("ärger.txt", 4));
  EXPECT_TRUE(directory.Add("ÄRGER.TXT", 5));
  EXPECT_FALSE(directory.Add("long name.txt", 6));
  EXPECT_EQ(directory.size(), 2u);

  // The lookup ignores case the way DOS upper-cases, accents included.
  EXPECT_EQ(directory.Find("gone.TXT")->hostName, "GONE.TXT");
  EXPECT_EQ(directory.Find("\x84RGER.TXT")->info, 5);  // "ä" finds "Ä"
  directory.Remove("GONE.TXT");
  EXPECT_EQ(directory.Find("GONE.TXT")->hostName, "Gone.Txt");
  directory.Remove("Gone.Txt");
  EXPECT_EQ(directory.Find("GONE.TXT")->info, 1);
  directory.Remove("gone.txt");
  EXPECT_FALSE(directory.Find("GONE.TXT"));

  std::vector<std::string> listed;
  directory.ForEach(
      [&](const std::string& dos, const auto& meant) { listed.push_back(dos + "=" + meant.hostName); });
  EXPECT_EQ(listed, std::vector<std::string>{"\x8eRGER.TXT=ÄRGER.TXT"});
}

}  // namespace
}  // namespace fi::dos
