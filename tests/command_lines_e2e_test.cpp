// Both programs' command lines through the built programs: good and bad forms
// of every option and command, each with its exit code and the first line it
// writes (stdout for help and results, stderr for errors).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/run.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;

namespace {

struct Line {
  std::vector<std::string> args;
  int exitCode;
  std::string first;  // of stderr when it has anything, else of stdout
};

std::string FirstLine(const RunResult& r) {
  const std::string& text = r.err.empty() ? r.out : r.err;
  return text.substr(0, text.find('\n'));
}

// Runs the rows in order (later rows may rely on the files of earlier ones).
void ExpectLines(const std::string& program, const fs::path& dir, const std::vector<Line>& lines) {
  const std::string name = fs::path(program).filename().string();
  for (const Line& line : lines) {
    std::string shown;
    for (const auto& a : line.args) shown += " " + a;
    const RunResult r = Run(program, dir, line.args);
    EXPECT_EQ(r.exitCode, line.exitCode) << name << shown << "\n" << r.err;
    EXPECT_EQ(FirstLine(r), line.first) << name << shown;
    if (line.exitCode == 64) {
      EXPECT_NE(r.err.find("\nTry '" + name + " "), std::string::npos) << name << shown << "\n" << r.err;
    }
  }
}

}  // namespace

TEST(CommandLines, FloppyInstall) {
  const auto dir = TempFolder("command-lines-install");
  fs::create_directories(dir / "c");
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "keys.txt") << "<Enter>";
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string key(64, 'a');
  // No INSTALL.CFG here: a run that gets going shows the box of the missing
  // script, reads Enter and ends with 1, and its summary line says so.
  const std::string noScript =
      "floppy-install: failed: INSTALL.CFG is not in the current directory; nothing was written";
  ExpectLines(
      FI_INSTALLER, dir,
      {
          {{"--help"}, 0, "usage: floppy-install [OPTION]... [--] [WORD]..."},
          {{"--version"}, 0, "floppy-install 1.0"},
          {{"--headless", "--keys", "<Enter>", "--drive", "C=c"}, 1, noScript},
          {{"--headless", "--keys=<Enter>", "--drive=C=c", "--no-delay", "--psp-segment=0x1200",
            "--pak-key=" + key, "--fault=2:*.DAT", "--snapshots", "snap.txt", "-h", "/?", "-x", "--",
            "--bogus"},
           1,
           noScript},
          {{"--headless", "--keys-file", "keys.txt", "--drive", "C=c", "--psp-segment", "4608"}, 1, noScript},
          {{"--head", "--keys-f=keys.txt", "--drive", "C=c"}, 1, noScript},
          {{"--headless", "--keys", "", "--keys-file", "keys.txt", "--drive", "C=c", ""}, 1, noScript},
          {{"--bogus"}, 64, "floppy-install: unknown option --bogus"},
          {{"--k", "x"}, 64, "floppy-install: ambiguous option --k (--keys, --keys-file)"},
          {{"--drive"}, 64, "floppy-install: --drive needs L=MEDIUM"},
          {{"--drive", "=x"},
           64,
           "floppy-install: --drive needs L=MEDIUM, for example --drive A=disk1 (got '=x')"},
          {{"--headless"},
           64,
           "floppy-install: --headless needs the dialogs answered: by a key script (--keys or --keys-file), "
           "by "
           "name (--answers or --set), or with every default (--defaults)"},
          {{"--headless", "--keys", "<Nope>"},
           64,
           "floppy-install: key script, character 1: unknown key <Nope>"},
          {{"--keys-file", "folder"}, 64, "floppy-install: --keys-file folder: is a directory, not a file"},
          {{"--keys-file", "fifo"}, 64, "floppy-install: --keys-file fifo: is a FIFO, not a regular file"},
          {{"--keys-file", "missing"}, 64, "floppy-install: --keys-file missing: No such file or directory"},
          {{"--keys-file="}, 64, "floppy-install: --keys-file needs a file name"},
          {{"--snapshots"}, 64, "floppy-install: --snapshots needs FILE"},
          {{"--psp-segment", "70000"},
           64,
           "floppy-install: --psp-segment needs a number from 0 to 65535 (decimal or 0x hex)"},
          {{"--pak-key", "1234"}, 64, "floppy-install: --pak-key needs exactly 64 hex digits"},
          {{"--fault", "13:X"},
           64,
           "floppy-install: --fault needs CODE:NAME[:COUNT], other:NAME[:COUNT] or full:NAME (got '13:X')"},
          {{"--no-delay=1"}, 64, "floppy-install: --no-delay takes no value"},
          {{"--help=me"}, 64, "floppy-install: --help takes no value"},
          {{"--version=2"}, 64, "floppy-install: --version takes no value"},
      });
}

TEST(CommandLines, FloppyPak) {
  const auto dir = TempFolder("command-lines-pak");
  fs::create_directories(dir / "disk");
  fs::create_directories(dir / "disk2");
  std::ofstream(dir / "a.txt") << "alpha";
  std::ofstream(dir / "b.txt") << "beta";
  std::ofstream(dir / "script.txt") << "Grüße\n°\n";
  std::ofstream(dir / "-a.txt") << "dash";
  WriteDosText(
      dir / "disk" / "INSTALL.CFG",
      "Probe\nPROBE\n" + OneEntryMenus() + "DFREE:\nA 1000\n°\nMFREE:\nA 0\n°\nDISK:\n%P A 1 GAME\n°\n");
  const std::string key(64, 'a');
  ExpectLines(
      FI_PAK, dir,
      {
          {{"--help"}, 0, "usage: floppy-pak COMMAND [OPTION]... OPERAND..."},
          {{"-h"}, 0, "usage: floppy-pak COMMAND [OPTION]... OPERAND..."},
          {{"--version"}, 0, "floppy-pak 1.0"},
          {{"list", "--help"}, 0, "usage: floppy-pak list [OPTION]... ARCHIVE|DISK"},
          {{"extract", "-h"}, 0, "usage: floppy-pak extract [OPTION]... ARCHIVE [MEMBER-PATTERN...]"},
          {{"create", "--help"}, 0, "usage: floppy-pak create [OPTION]... ARCHIVE FILE..."},
          {{"create", "-q", "-m", "store", "disk/GAME.PAK", "a.txt"}, 0, ""},
          {{"create", "disk/TWO.PAK", "-mshrink", "b.txt", "--", "-a.txt"}, 0, "  B.TXT  shrink  4 -> 5"},
          {{"create", "--plain", "-m", "store", "a.zip", "a.txt"}, 0, "  A.TXT  store  5 -> 5"},
          {{"create", "--key=" + key, "-q", "K.PAK", "a.txt"}, 0, ""},
          {{"create", "-q", "-j", "2", "J.PAK", "a.txt", "b.txt"}, 0, ""},
          {{"list", "disk/GAME.PAK"},
           0,
           "    Length  Method                Size  Ratio  Date        Time   CRC-32    Name"},
          {{"list", "-v", "--plain", "a.zip"},
           0,
           "    Length  Method                Size  Ratio  Date        Time   CRC-32    Name"},
          {{"test", "disk/GAME.PAK"}, 0, "A.TXT  CRC OK"},
          {{"test", "-q", "disk/GAME.PAK"}, 0, "No errors detected in 1 member of disk/GAME.PAK"},
          {{"test", "-q", "--key", key, "K.PAK"}, 0, "No errors detected in 1 member of K.PAK"},
          {{"-q", "extract", "disk/GAME.PAK", "-d", "x1"}, 0, ""},
          {{"extract", "-qd", "x2", "disk/GAME.PAK", "a.*"}, 0, ""},
          {{"extract", "-o", "-d", "x1", "disk/GAME.PAK"}, 0, "A.TXT  extracted, CRC OK"},
          {{"extract", "-n", "-d", "x1", "disk/GAME.PAK"}, 0, "A.TXT  skipped: exists"},
          {{"scramble", "a.zip", "S.PAK"}, 0, ""},
          {{"unscramble", "S.PAK", "u.zip"}, 0, ""},
          {{"scramble", "--key", key, "a.zip", "S2.PAK"}, 0, ""},
          {{"check-script", "disk", "--disk", "disk2"}, 0, "disk/INSTALL.CFG: 0 errors, 0 warnings"},
          // The first disk again is disk 2 of the set, as the installer's drive would hold it.
          {{"check-script", "disk", "--disk", "disk"},
           1,
           "disk/INSTALL.CFG: error: disk 2 (disk) is disk 1 again: when a line asks for disk 2, the "
           "installer "
           "gets disk 1 and waits for the files of the disk meant; give each disk once, in the order of its "
           "number"},
          {{"check-script", "-q", "disk"}, 0, ""},
          {{"check-script", "--strict", "disk"}, 0, "disk/INSTALL.CFG: 0 errors, 0 warnings"},
          {{"encode-script", "--help"}, 0, "usage: floppy-pak encode-script [OPTION]... IN OUT"},
          {{"encode-script", "script.txt", "OUT.CFG"}, 0, ""},
          {{"decode-script", "OUT.CFG", "back.txt"}, 0, ""},

          {{}, 64, "floppy-pak: no command given"},
          {{"frobnicate"}, 64, "floppy-pak: unknown command 'frobnicate'"},
          {{"list"}, 64, "floppy-pak: list: missing ARCHIVE|DISK"},
          {{"list", "a", "b"}, 64, "floppy-pak: list: unexpected operand 'b'"},
          {{"scramble", "a.zip"}, 64, "floppy-pak: scramble: missing OUT"},
          {{"create", "X.PAK"}, 64, "floppy-pak: create: missing FILE"},
          {{"check-script", "a", "b"}, 64, "floppy-pak: check-script: unexpected operand 'b'"},
          {{"list", "-d", "x", "disk/GAME.PAK"}, 64, "floppy-pak: -d does not apply to list"},
          {{"list", "-m", "store", "disk/GAME.PAK"}, 64, "floppy-pak: -m does not apply to list"},
          {{"test", "-v", "disk/GAME.PAK"}, 64, "floppy-pak: -v does not apply to test"},
          {{"scramble", "--plain", "a.zip", "b.pak"}, 64, "floppy-pak: --plain does not apply to scramble"},
          {{"check-script", "-o"}, 64, "floppy-pak: -o does not apply to check-script"},
          {{"create", "--disk", "d", "X.PAK", "a.txt"}, 64, "floppy-pak: --disk does not apply to create"},
          {{"test", "--key", "12", "disk/GAME.PAK"}, 64, "floppy-pak: --key needs exactly 64 hex digits"},
          {{"test", "--key"}, 64, "floppy-pak: --key needs HEX"},
          {{"list", "--bogus", "x"}, 64, "floppy-pak: unknown option --bogus"},
          {{"list", "-x", "disk/GAME.PAK"}, 64, "floppy-pak: unknown option -x"},
          {{"--plain=1", "list", "a.zip"}, 64, "floppy-pak: --plain takes no value"},
          {{"create", "-m", "deflate", "N.PAK", "a.txt"},
           64,
           "floppy-pak: unknown method 'deflate' (floppy-pak create --help lists them)"},
          {{"create", "-m"}, 64, "floppy-pak: -m needs METHOD"},
          {{"extract", "-d"}, 64, "floppy-pak: -d needs DIR"},
          {{"create", "-j", "0", "J.PAK", "a.txt"},
           64,
           "floppy-pak: -j needs a number of threads from 1 to 256"},
          {{"check-script", "--disk"}, 64, "floppy-pak: --disk needs DISK"},
          {{"encode-script", "script.txt"}, 64, "floppy-pak: encode-script: missing OUT"},
          {{"decode-script", "--strict", "a", "b"},
           64,
           "floppy-pak: --strict does not apply to decode-script"},
          {{"unscramble", "S.PAK"}, 64, "floppy-pak: unscramble: missing OUT"},
          {{"--version=2"}, 64, "floppy-pak: --version takes no value"},
          {{"create", "--plain", "--key", key, "N.PAK", "a.txt"},
           64,
           "floppy-pak: --plain and --key exclude each other"},
          {{"extract", "-o", "-n", "disk/GAME.PAK"}, 64, "floppy-pak: -o and -n exclude each other"},

          {{"test", "MISSING.PAK"}, 1, "floppy-pak: MISSING.PAK: No such file or directory"},
          {{"list", "a.zip"}, 1, "floppy-pak: a.zip: an unscrambled ZIP: read it with --plain"},
          {{"test", "K.PAK"},
           1,
           "floppy-pak: K.PAK: not a PAK archive: scrambled with another key (--key), or no archive"},
          {{"create", "-q", "a.txt", "b.txt"},
           1,
           "floppy-pak create: a.txt exists and is not an archive (under this key): not overwritten. The "
           "archive comes first: floppy-pak create ARCHIVE FILE..."},
          {{"extract", "disk/GAME.PAK", "-d", "x1"}, 1, "floppy-pak: x1/A.TXT exists"},
          {{"scramble", "disk/GAME.PAK", "x.zip"},
           1,
           "floppy-pak: disk/GAME.PAK: already scrambled with this key (unscramble makes a ZIP of it)"},
          {{"unscramble", "a.zip", "x.zip"},
           1,
           "floppy-pak: a.zip: already an unscrambled ZIP (scramble makes a PAK of it)"},
          {{"check-script", "x1"}, 1, "floppy-pak: x1: no INSTALL.CFG"},
          {{"encode-script", "OUT.CFG", "x.cfg"},
           1,
           "OUT.CFG:1:3: error: the byte 81h is not UTF-8 (is the file code page 437 already?)"},
          {{"decode-script", "script.txt", "x.cfg"},
           1,
           "floppy-pak: script.txt: is UTF-8 already (encode-script makes code page 437 of it): nothing "
           "written"},
          {{"encode-script", "script.txt", "disk"},
           1,
           "floppy-pak: disk: exists and is not a regular file: not overwritten (the order is IN OUT)"},
      });
  EXPECT_EQ(ReadFile(dir / "a.txt"), "alpha");
  EXPECT_EQ(ReadFile(dir / "OUT.CFG"),
            "Gr\x81\xE1"
            "e\r\n\xF8\r\n");
  EXPECT_EQ(ReadFile(dir / "back.txt"), "Grüße\n°\n");
}

namespace {

const char* kOneMenuScript = "Probe\nPROBE\nGR:\nGrafik\nVGA\n~\n°\n";

}  // namespace

TEST(CommandLines, KeyScriptsAreReadInTheOrderGiven) {
  const auto dir = TempFolder("command-lines-key-order");
  std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
  WriteDosText(dir / "INSTALL.CFG", kOneMenuScript);
  std::ofstream(dir / "esc.keys") << "<Esc>";
  // The file's Escape comes before the Down given after it: the second wait
  // for a key is already in the cancel question.
  const auto r = RunHeadless(dir, "", {"--keys-file", "esc.keys", "--keys", "<Down>", "--drive", "C=c"});
  EXPECT_EQ(r.exitCode, 3);
  ASSERT_GE(r.snapshots.size(), 3u);
  EXPECT_FALSE(RowHas(r.snapshots[0], 11, "Wollen Sie wirklich"));
  bool asked = false;
  for (int row = 0; row < 25; ++row) asked = asked || RowHas(r.snapshots[1], row, "Wollen Sie wirklich");
  EXPECT_TRUE(asked);
}

TEST(CommandLines, EmptyAndBlankWordsShowNoInformationBox) {
  const auto dir = TempFolder("command-lines-blank-words");
  std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
  WriteDosText(dir / "INSTALL.CFG", kOneMenuScript);
  const auto blank = RunHeadless(dir, "<Esc><Enter>", {"", " ", "\t", "--drive", "C=c"});
  EXPECT_EQ(blank.Find("Version 1.0"), nullptr);
  const auto word = RunHeadless(dir, "<Enter><Esc><Enter>", {" x ", "--drive", "C=c"});
  EXPECT_NE(word.Find("Version 1.0"), nullptr);
}
