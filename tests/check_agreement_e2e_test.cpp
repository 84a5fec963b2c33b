// check-script against the installer: each mistake an author makes, as a
// small distribution, through both built programs. check-script's finding
// names the line and says what the installer will do; the installer, run
// headless over the same disks, does exactly that.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "fat/test_support.hpp"
#include "support/run.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

struct Disk {
  using Files = std::map<std::string, std::string>;  // DOS name, contents
  Disk(Files f) : files(std::move(f)) {}  // NOLINT(google-explicit-constructor): a folder of these files
  static Disk Image(Files f, Files attributes) {
    Disk d(std::move(f));
    d.image = true;
    d.attributes = std::move(attributes);
    return d;
  }
  Files files;
  bool image = false;
  Files attributes;  // DOS name, mattrib flags
};

// The script around the lines a case is about.
struct ScriptParts {
  explicit ScriptParts(std::string diskLines) : disk(std::move(diskLines)) {}
  ScriptParts& Title(std::string s) { return title = std::move(s), *this; }
  ScriptParts& Menus(std::string s) { return menus = std::move(s), *this; }
  ScriptParts& Dfree(std::string s) { return dfree = std::move(s), *this; }
  ScriptParts& Mfree(std::string s) { return mfree = std::move(s), *this; }
  ScriptParts& After(std::string s) { return after = std::move(s), *this; }
  ScriptParts& Before(std::string s) { return before = std::move(s), *this; }

  std::string title = "Probe";
  std::string menus;  // the menus given; the others have one entry each
  std::string dfree = "A 100000";
  std::string mfree = "A 100";
  std::string disk;
  std::string after;   // BATCH:, END: and whatever else follows DISK:
  std::string before;  // lines before the menus
};

std::string Text(const ScriptParts& p) {
  return p.title + "\nPROBE\n" + p.before + p.menus + OneEntryMenus(p.menus) + "DFREE:\n" + p.dfree +
         "\n°\nMFREE:\n" + p.mfree + "\n°\nDISK:\n" + p.disk + "°\n" + p.after;
}

// The installer's answer to what the case is about.
struct Outcome {
  const RunResult& run;
  fs::path target;   // C:\VALDORIN\PROBE
  std::size_t line;  // of the case's marker, in the file
};

struct Mistake {
  std::string name;
  ScriptParts script;
  std::vector<Disk> disks;
  std::string marker;   // the text of the line check-script names
  std::string finding;  // what it says there
  std::string keys;     // for the installer
  std::function<void(const Outcome&)> installer;
  // The disks given to check-script, when not the set as the installer has
  // it (disk numbers from 1).
  std::vector<int> checked = {};
  std::vector<int> driven = {};  // the same for the installer's --drive A=
};

std::string DiskName(std::size_t n, const Disk& disk) {
  return "disk" + std::to_string(n) + (disk.image ? ".img" : "");
}

// The file line (from 1) of the first line that is the marker, or holds it.
std::size_t LineOf(const std::string& script, const std::string& marker) {
  std::istringstream in(script);
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line == marker) return number;
  }
  in.clear();
  in.str(script);
  number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find(marker) != std::string::npos) return number;
  }
  return 0;
}

fs::path MakeDisks(const fs::path& work, const std::vector<Disk>& disks, const std::string& script) {
  for (std::size_t d = 0; d < disks.size(); ++d) {
    const Disk& disk = disks[d];
    std::map<std::string, std::string> files = disk.files;
    if (d == 0) {
      const fs::path cfg = work / "INSTALL.CFG.dos";
      WriteDosText(cfg, script);
      files["INSTALL.CFG"] = ReadFile(cfg);
      fs::remove(cfg);
    }
    const fs::path path = work / DiskName(d + 1, disk);
    if (disk.image) {
      fi::fat::testing::MtoolsImage image(path, 1440, {});
      for (const auto& [name, bytes] : files)
        image.Put(name, fi::fat::testing::Bytes(bytes.begin(), bytes.end()));
      for (const auto& [name, flags] : disk.attributes) {
        const auto r = fi::fat::testing::RunTool("mattrib", {"-i", path.string(), flags, "::" + name});
        EXPECT_EQ(r.exitCode, 0) << r.out;
      }
    } else {
      fs::create_directories(path);
      for (const auto& [name, bytes] : files) std::ofstream(path / name, std::ios::binary) << bytes;
    }
  }
  return work / "c";
}

const std::string kInstall = kToInstallation;  // the six menus, the path dialog, the summary

bool Shown(const RunResult& r, const std::string& text) { return r.Find(text) != nullptr; }

std::vector<Mistake> Mistakes() {
  const Disk one{{{"SPIEL.EXE", "MZ spiel"}}};
  return {
      {"MisspeltBatchLabel",
       ScriptParts("%C A 1 SPIEL.EXE\n").After("BACTH:\n@ECHO OFF^M\nSPIEL.EXE^M\n°\n"),
       {one},
       "BACTH:",
       "error: \"BACTH:\" is no section label; did you mean \"BATCH:\"? The script has no \"BATCH:\" "
       "section, so "
       "the installer writes no start batch file and no CONFIG.DAT",
       kInstall,
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 0) << o.run.err;
         EXPECT_TRUE(fs::exists(o.target / "SPIEL.EXE"));
         EXPECT_FALSE(fs::exists(o.target / "PROBE.BAT"));
         EXPECT_FALSE(fs::exists(o.target / "CONFIG.DAT"));
       }},
      {"MisspeltEndLabel",
       ScriptParts("%C A 1 SPIEL.EXE\n").After("ENDE:\nViel Spaß mit der Probe!\n°\n"),
       {one},
       "ENDE:",
       "error: \"ENDE:\" is no section label; did you mean \"END:\"? The script has no \"END:\" section, so "
       "the "
       "installer shows no closing message",
       kInstall,
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 0) << o.run.err;
         EXPECT_FALSE(Shown(o.run, "Viel Spaß"));
       }},
      // The installer asks for a disk only when the one in the drive holds
      // nothing of the name: after disk 2's lines, disk 3 is never asked for.
      {"ALineForDisk3ThatDisk2Serves",
       ScriptParts("%C A 1 SPIEL.EXE\n%C A 2 EINS.DAT\n%C A 3 *.DAT\n"),
       {one, {{{"EINS.DAT", "eins"}}}, {{{"ZWEI.DAT", "zwei"}}}},
       "%C A 3 *.DAT",
       "error: \"*.DAT\" copies from disk 2 (disk2), which is in the drive; disk 3 (disk3), which the line "
       "names, "
       "is never asked for",
       kInstall + "<Enter>",
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 0) << o.run.err;
         EXPECT_TRUE(fs::exists(o.target / "EINS.DAT"));
         EXPECT_FALSE(fs::exists(o.target / "ZWEI.DAT"));
         EXPECT_TRUE(Shown(o.run, "Bitte Diskette 2 in Laufwerk A: einlegen!"));
         EXPECT_FALSE(Shown(o.run, "Bitte Diskette 3"));
       }},
      {"AFileMovedToDisk2",
       ScriptParts("%C A 1 SPIEL.EXE\n%C A 2 EINS.DAT\n%C S0 3 *.SB\n"),
       {one, {{{"EINS.DAT", "eins"}, {"BLASTER.SB", "sb"}}}, {{{"ADLIB.SB", "adlib"}}}},
       "%C S0 3 *.SB",
       "error: \"*.SB\" copies from disk 2 (disk2), which is in the drive; disk 3 (disk3), which the line "
       "names, "
       "is never asked for, and what it holds of \"*.SB\" is left out",
       kInstall + "<Enter>",
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 0) << o.run.err;
         EXPECT_TRUE(fs::exists(o.target / "BLASTER.SB"));
         EXPECT_FALSE(fs::exists(o.target / "ADLIB.SB"));
       }},
      // DOS finds no hidden or system file: the prompt comes back for ever,
      // and the headless run ends when its keys are used up.
      {"AHiddenFileOnAnImage",
       ScriptParts("%C A 1 SPIEL.EXE\n"),
       {Disk::Image({{"SPIEL.EXE", "MZ spiel"}}, {{"SPIEL.EXE", "+h"}})},
       "%C A 1 SPIEL.EXE",
       "error: only a hidden or system file matches \"SPIEL.EXE\" (\"SPIEL.EXE\" on disk 1 (disk1.img)): the "
       "installer finds files as DOS does, without those, and asks for disk \"1\" for ever",
       kInstall + "<Enter><Enter><Enter>",
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 3) << o.run.err;
         EXPECT_GE(o.run.KeyReadsShowing("Bitte Diskette 1 in Laufwerk A: einlegen!"), 3);
         EXPECT_FALSE(fs::exists(o.target / "SPIEL.EXE"));
       }},
      // The help window shows 69 characters of a line; the rest goes to the
      // next row, before the next help line.
      {"AHelpLineWiderThanItsWindow",
       ScriptParts("%C A 1 SPIEL.EXE\n")
           .Menus("GR:\nGrafik\nVGA\n" + std::string(69, 'h') + "REST!!\nZweite Zeile\n~\n°\n"),
       {one},
       std::string(69, 'h') + "REST!!",
       "warning: a help line shows 69 characters in its window; this one has 75, and the rest wraps onto the "
       "next row",
       "<F1>x" + kInstall,
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 0) << o.run.err;
         const auto* help = o.run.Find("Zweite Zeile");
         ASSERT_NE(help, nullptr);
         EXPECT_TRUE(RowHas(*help, 4, std::string(69, 'h')));
         // The rest begins at the window's first column; the next line is
         // written from the second, over it.
         EXPECT_TRUE(RowHas(*help, 5, "RZweite Zeile"));
       }},
      // The path dialog passes any target with more than DFREE: free; the
      // files need more.
      {"DiskSpaceBelowWhatIsWritten",
       ScriptParts("%C A 1 SPIEL.EXE\n%C A 1 DATEN.DAT\n").Dfree("A 100"),
       {{{{"SPIEL.EXE", std::string(3000, 's')}, {"DATEN.DAT", std::string(2000, 'd')}}}},
       "DFREE:",
       "warning: \"DFREE:\" asks for 100 bytes, but the DISK: lines write 5000 bytes of files then",
       kInstall,
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 0) << o.run.err;
         EXPECT_THAT(o.run.err, HasSubstr("installed 2 files (5000 bytes)"));
       }},
      {"MemoryBeyondWhatIsFree",
       ScriptParts("%C A 1 SPIEL.EXE\n").Mfree("A 600"),
       {one},
       "MFREE:",
       "warning: \"MFREE:\" asks for 614400 bytes, more than the 608352 the installer has free with its "
       "default "
       "program segment (1200h): after the summary it warns that memory is short, and its preselected NEIN "
       "ends "
       "the installation",
       kInstall + "<Enter><Enter>",
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 1) << o.run.err;
         EXPECT_TRUE(Shown(o.run, "Vorhanden:   608352 Bytes"));
         EXPECT_FALSE(fs::exists(o.target / "SPIEL.EXE"));
       }},
      {"AFolderInAFolderNotMade",
       ScriptParts("%M A XX\\YY\n%C A 1 SPIEL.EXE\n"),
       {one},
       "%M A XX\\YY",
       "error: the folder \"XX\" that \"XX\\YY\" goes into is made by no %M line before this one: DOS makes "
       "one "
       "folder at a time, and in a new target directory the installer stops with \"Kann Verzeichnis XX\\YY "
       "nicht erzeugen!\"",
       kInstall + "<Enter>",
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 1) << o.run.err;
         EXPECT_TRUE(Shown(o.run, "Kann Verzeichnis XX\\YY nicht erzeugen!"));
       }},
      // The installer's drive with disk 1 given twice holds disk 1 when
      // disk 2 is asked for.
      {"ADiskGivenTwice",
       ScriptParts("%C A 1 SPIEL.EXE\n%C A 2 EINS.DAT\n"),
       {one, {{{"EINS.DAT", "eins"}}}},
       "%C A 2 EINS.DAT",
       "error: \"EINS.DAT\" is on disk 3 (disk2), not on disk 2 (disk1), which the line asks for; the "
       "installer "
       "asks for disk 2 for ever",
       kInstall + "<Enter><Enter>",
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 3) << o.run.err;
         EXPECT_GE(o.run.KeyReadsShowing("Bitte Diskette 2 in Laufwerk A: einlegen!"), 2);
         EXPECT_FALSE(fs::exists(o.target / "EINS.DAT"));
       },
       {1, 1, 2},
       {1, 1, 2}},
      // The frame shows 77 characters of the title after its blank.
      {"ATitleOneCharacterTooLong",
       ScriptParts("%C A 1 SPIEL.EXE\n").Title(std::string(76, 'T') + "UV"),
       {one},
       std::string(76, 'T') + "UV",
       "warning: the title of 78 characters does not fit the main window's frame, which shows 77 of it after "
       "a "
       "blank; the rest is cut",
       kInstall,
       [](const Outcome& o) {
         EXPECT_EQ(o.run.exitCode, 0) << o.run.err;
         ASSERT_FALSE(o.run.snapshots.empty());
         EXPECT_TRUE(RowHas(o.run.snapshots.front(), 0, "╔ " + std::string(76, 'T') + "U╗"));
       }},
  };
}

TEST(CheckAgreesWithTheInstaller, EachMistakeAsCheckScriptSaysAndAsTheInstallerDoes) {
  for (const Mistake& m : Mistakes()) {
    SCOPED_TRACE(m.name);
    const fs::path work = TempFolder("agree-" + m.name);
    const std::string script = Text(m.script);
    const fs::path c = MakeDisks(work, m.disks, script);
    fs::create_directories(c);
    auto set = [&](const std::vector<int>& chosen) {
      std::vector<std::size_t> disks;
      for (const int n : chosen) disks.push_back(static_cast<std::size_t>(n - 1));
      if (disks.empty())
        for (std::size_t d = 0; d < m.disks.size(); ++d) disks.push_back(d);
      return disks;
    };

    std::vector<std::string> check = {"check-script"};
    for (const std::size_t d : set(m.checked)) {
      if (check.size() > 1) check.push_back("--disk");
      check.push_back(DiskName(d + 1, m.disks[d]));
    }
    const auto checked = fi::e2e::Run(FI_PAK, work, check);
    const std::size_t line = LineOf(script, m.marker);
    ASSERT_NE(line, 0u) << m.marker;
    const std::string file = m.disks[0].image ? "disk1.img:INSTALL.CFG" : "disk1/INSTALL.CFG";
    const std::string at = file + ":" + std::to_string(line) + ":";
    bool found = false;
    std::istringstream lines(checked.out);
    for (std::string l; std::getline(lines, l);)
      found = found || (l.starts_with(at) && l.find(m.finding) != std::string::npos);
    EXPECT_TRUE(found) << "wanted " << at << " ... " << m.finding << "\ngot:\n" << checked.out << checked.err;
    EXPECT_EQ(checked.exitCode, m.finding.starts_with("error") ? 1 : 2) << checked.out;

    std::vector<std::string> args;
    for (const std::size_t d : set(m.driven))
      args.insert(args.end(), {"--drive", "A=" + (work / DiskName(d + 1, m.disks[d])).string()});
    args.insert(args.end(), {"--drive", "C=" + c.string()});
    const auto installed = RunHeadless(work, m.keys, args);
    m.installer({installed, c / "VALDORIN" / "PROBE", line});
  }
}

// The installer keeps the script lines in its 64 KB heap: a script just
// over it, and one of 100,000 lines, end the installer with run-time error
// 203 at the line check-script names, and check-script names no other cause.
TEST(CheckAgreesWithTheInstaller, TheLineThatFillsTheHeap) {
  struct HeapCase {
    const char* name;
    std::string fill;  // notes right after the two header lines
    std::size_t line;  // the note that does not fit
  };
  // Script lines cost their length and 8 bytes: notes of 100 characters
  // fill 606 times 108 bytes of the 65,520 and the 607th does not fit; of
  // "Kommentar" 3,854 fit.
  std::string justOver;
  for (int n = 0; n < 650; ++n) justOver += std::string(100, 'n') + "\n";
  std::string huge;
  for (int n = 0; n < 100000; ++n) huge += "Kommentar\n";
  const HeapCase cases[] = {{"JustOverTheHeap", justOver, 2 + 607}, {"HundredThousandLines", huge, 2 + 3855}};
  for (const HeapCase& h : cases) {
    SCOPED_TRACE(h.name);
    const fs::path work = TempFolder(std::string("agree-heap-") + h.name);
    const std::string script = Text(ScriptParts("%C A 1 SPIEL.EXE\n").Before(h.fill));
    const fs::path c = MakeDisks(work, {{{{"SPIEL.EXE", "MZ spiel"}}}}, script);
    fs::create_directories(c);
    const auto checked = fi::e2e::Run(FI_PAK, work, {"check-script", "disk1"});
    EXPECT_EQ(checked.exitCode, 1);
    // The first finding, and the only one.
    EXPECT_THAT(checked.out,
                ::testing::MatchesRegex("disk1/INSTALL.CFG:[0-9]+:1: error: the script lines fill the "
                                        "installer's heap of 65520 bytes .* run-time error 203 .*\n"
                                        "disk1/INSTALL.CFG: 1 error, 0 warnings\n"));
    const std::string number = std::to_string(h.line);
    EXPECT_THAT(checked.out, ::testing::StartsWith("disk1/INSTALL.CFG:" + number + ":1: error: "));
    const auto installed = RunHeadless(
        work, kInstall, {"--drive", "A=" + (work / "disk1").string(), "--drive", "C=" + c.string()});
    EXPECT_EQ(installed.exitCode, 203);
    EXPECT_THAT(installed.err,
                HasSubstr("Runtime error 203 reading INSTALL.CFG: heap overflow at line " + number + " "));
    EXPECT_FALSE(fs::exists(c / "VALDORIN"));
  }
}

}  // namespace
