// DOS names on the host through both programs: the installer and
// floppy-pak extract write a member under the same host name, refuse the
// same names (those DOS refuses, and its devices), and of host files that
// differ only in case touch the same one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "pack/encode.hpp"
#include "pack/pak_writer.hpp"
#include "support/run.hpp"
#include "unpack/pak_key.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;

namespace {

struct Layout {
  fs::path root, disk, c, target, out;
};

// A distribution of one disk whose DISK: section is given, in a folder of
// the test's own; the installation goes to C:\VALDORIN\PROBE, and floppy-pak
// extracts into `out`.
Layout Distribution(const std::string& disk) {
  Layout s;
  s.root =
      TempFolder(std::string("dos-names-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  s.disk = s.root / "disk1";
  s.c = s.root / "c";
  s.target = s.c / "VALDORIN" / "PROBE";
  s.out = s.root / "out";
  fs::create_directories(s.disk);
  fs::create_directories(s.target);
  fs::create_directories(s.out);
  WriteDosText(s.disk / "INSTALL.CFG", "Namensprobe\nPROBE\n" + OneEntryMenus() +
                                           "DFREE:\nA 0\n°\nMFREE:\nA 0\n°\nDISK:\n" + disk + "°\n");
  return s;
}

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Stored members under names as given: floppy-pak create would refuse the
// hostile ones.
void WriteArchive(const fs::path& p, const std::map<std::string, std::string>& members) {
  std::ofstream out(p, std::ios::binary);
  fi::pack::PakWriter writer(out, fi::unpack::kDefaultPakKey);
  for (const auto& [name, text] : members) {
    const std::vector<std::uint8_t> data(text.begin(), text.end());
    writer.Add(name, fi::pack::ToDosStamp(1994, 3, 17, 13, 45, 30), data,
               fi::pack::EncodeMember(data, fi::pack::Method::kStore));
  }
  writer.Finish();
}

RunResult Install(const Layout& s) {
  return RunHeadless(s.disk, kToInstallation + "<Enter><Enter>",
                     {"--drive", "A=.", "--drive", "C=" + s.c.string()});
}

RunResult Extract(const Layout& s, std::vector<std::string> options = {}) {
  std::vector<std::string> args = {"extract", (s.disk / "DATEN.PAK").string(), "-d", s.out.string()};
  args.insert(args.end(), options.begin(), options.end());
  return Run(FI_PAK, s.root, args);
}

// The files below a folder by their host paths, with their contents, but
// for the installation's manifest (a dot name, which DOS does not see).
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file() && e.path().filename() != ".floppy-install")
      files[fs::relative(e.path(), folder).string()] = ReadFile(e.path());
  }
  return files;
}

std::string Screens(const RunResult& r) {
  std::string text;
  for (const auto& snapshot : r.snapshots) {
    for (int row = 0; row < 25; ++row) text += snapshot.Text(row) + "\n";
  }
  return text;
}

}  // namespace

TEST(DosNamesOnTheHost, AMemberLandsUnderOneHostNameOrIsRefusedByBothPrograms) {
  struct Case {
    std::string member;    // code page 437
    std::string host;      // UTF-8; empty: no file can bear the name
    std::string folder{};  // a folder made first in the target and the -d folder
  };
  const Case cases[] = {
      {"\x8eRGER.TXT", "ÄRGER.TXT"},
      {"\x81"
       "BER.\xe1",
       "üBER.ß"},
      {"LONGFILENAME.TEXT", "LONGFILE.TEX"},  // cut as DOS cuts it
      {"klein.txt", "klein.txt"},             // spelled as the archive spells it
      {"COM5.TXT", "COM5.TXT"},               // no device to DOS
      // "/" is a separator to DOS: into a folder that is there, found as
      // DOS finds names, and "Datei Fehler" where there is none.
      {"SUB/B.TXT", "sub/B.TXT", "sub"},
      {"SUB/B.TXT", ""},
      {"SUB/NUL/B.TXT", "", "sub"},
      {"A B.TXT", ""},
      {"BAD\x01.TXT", ""},
      // DOS's devices, with any extension and in any case.
      {"CON", ""},
      {"NUL.TXT", ""},
      {"prn", ""},
      {"AUX.DAT", ""},
      {"CLOCK$", ""},
      {"COM1", ""},
      {"com4.txt", ""},
      {"LPT1", ""},
      {"LPT3.DOC", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    const auto s = Distribution("%P A 1 DATEN\n");
    WriteArchive(s.disk / "DATEN.PAK", {{c.member, "inhalt"}});
    if (!c.folder.empty()) {
      fs::create_directory(s.target / c.folder);
      fs::create_directory(s.out / c.folder);
    }
    const auto installed = Install(s);
    const auto extracted = Extract(s);
    if (c.host.empty()) {
      EXPECT_EQ(installed.exitCode, 1);
      EXPECT_NE(installed.Find("Datei Fehler"), nullptr);
      EXPECT_EQ(extracted.exitCode, 1);
      EXPECT_NE(extracted.err.find("not extracted"), std::string::npos) << extracted.err;
      EXPECT_NE(extracted.err.find("\"Datei Fehler\""), std::string::npos) << extracted.err;
      EXPECT_EQ(Files(s.target), (std::map<std::string, std::string>{}));
      EXPECT_EQ(Files(s.out), (std::map<std::string, std::string>{}));
    } else {
      EXPECT_EQ(installed.exitCode, 0) << installed.err;
      EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
      const std::map<std::string, std::string> expected = {{c.host, "inhalt"}};
      EXPECT_EQ(Files(s.target), expected);
      EXPECT_EQ(Files(s.out), expected);
    }
  }
}

TEST(DosNamesOnTheHost, ACopyADeleteOrAnArchiveNamedAfterADeviceTouchesNoFile) {
  struct Case {
    const char* what;
    std::string disk;  // the DISK: section
    std::function<void(const Layout&)> arrange;
    int exitCode;
    std::function<void(const Layout&, const RunResult&)> verify;
  };
  const Case cases[] = {
      {"a wildcard copy passes host files named after devices", "%C A 1 *.DAT\n",
       [](const Layout& s) {
         WriteFile(s.disk / "con.dat", "c");
         WriteFile(s.disk / "Nul.Dat", "n");
         WriteFile(s.disk / "GAME.DAT", "g");
       },
       0,
       [](const Layout& s, const RunResult&) {
         EXPECT_EQ(Files(s.target), (std::map<std::string, std::string>{{"GAME.DAT", "g"}}));
       }},
      {"a copy of a device", "%C A 1 NUL\n", [](const Layout& s) { WriteFile(s.disk / "nul", "n"); }, 1,
       [](const Layout& s, const RunResult& r) {
         EXPECT_NE(r.Find("Datei Fehler"), nullptr);
         EXPECT_EQ(Files(s.target), (std::map<std::string, std::string>{}));
       }},
      {"an archive named after a device", "%P A 1 CON\n",
       [](const Layout& s) {
         WriteArchive(s.disk / "con.pak", {{"GUT.TXT", "gut"}});
       },
       1,
       [](const Layout& s, const RunResult& r) {
         EXPECT_NE(r.Find("Datei Fehler"), nullptr);
         EXPECT_EQ(Files(s.target), (std::map<std::string, std::string>{}));
       }},
      {"a delete of a device", "%D A PRN.TXT\n%D A *.*\n",
       [](const Layout& s) {
         WriteFile(s.target / "prn.txt", "p");
         WriteFile(s.target / "ALT.TXT", "a");
       },
       0,
       [](const Layout& s, const RunResult& r) {
         EXPECT_EQ(Screens(r).find("PRN"), std::string::npos);
         EXPECT_EQ(Files(s.target), (std::map<std::string, std::string>{{"prn.txt", "p"}}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = Distribution(c.disk);
    c.arrange(s);
    const auto r = Install(s);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    c.verify(s, r);
  }
}

TEST(DosNamesOnTheHost, OfCaseTwinsEveryServiceOfBothProgramsTouchesTheFirstInByteOrder) {
  // "Alt.Txt" comes before "alt.txt" in byte order: it is the file DOS
  // means by ALT.TXT, and once it is gone, "alt.txt" is.
  const std::map<std::string, std::string> twins = {{"Alt.Txt", "erster"}, {"alt.txt", "zweiter"}};
  struct Case {
    const char* what;
    std::string disk;                         // the DISK: section; empty: floppy-pak extract
    std::vector<std::string> extractOptions;  // when extracting
    bool twinsOnTheDisk;                      // else in the target (or -d folder)
    int exitCode;
    std::map<std::string, std::string> target;  // the target folder (or -d folder) afterwards
  };
  const Case cases[] = {
      {"find and open copy the first", "%C A 1 ALT.TXT\n", {}, true, 0, {{"ALT.TXT", "erster"}}},
      {"create writes over the first",
       "%C A 1 ALT.TXT\n",
       {},
       false,
       0,
       {{"Alt.Txt", "neu"}, {"alt.txt", "zweiter"}}},
      {"unpack writes over the first",
       "%P A 1 DATEN\n",
       {},
       false,
       0,
       {{"Alt.Txt", "gepackt"}, {"alt.txt", "zweiter"}}},
      {"delete takes the first", "%D A ALT.TXT\n", {}, false, 0, {{"alt.txt", "zweiter"}}},
      {"a second delete takes the next", "%D A ALT.TXT\n%D A ALT.TXT\n", {}, false, 0, {}},
      {"extract -o renames onto the first",
       "",
       {"-o"},
       false,
       0,
       {{"Alt.Txt", "gepackt"}, {"alt.txt", "zweiter"}}},
      {"extract -n leaves both", "", {"-n"}, false, 0, {{"Alt.Txt", "erster"}, {"alt.txt", "zweiter"}}},
      {"extract refuses to write over the first",
       "",
       {},
       false,
       1,
       {{"Alt.Txt", "erster"}, {"alt.txt", "zweiter"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = Distribution(c.disk);
    const bool pak = c.disk.empty();
    const fs::path target = pak ? s.out : s.target;
    for (const auto& [name, text] : twins) WriteFile((c.twinsOnTheDisk ? s.disk : target) / name, text);
    if (!c.twinsOnTheDisk) WriteFile(s.disk / "ALT.TXT", "neu");
    WriteArchive(s.disk / "DATEN.PAK", {{"ALT.TXT", "gepackt"}});
    const auto r = pak ? Extract(s, c.extractOptions) : Install(s);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_EQ(Files(target), c.target);
    if (pak && c.exitCode != 0) {
      EXPECT_NE(r.err.find((s.out / "Alt.Txt").string() + " exists"), std::string::npos) << r.err;
    }
  }
}
