// Hostile input through the built installer: archives and scripts that
// nobody checked. Each ends with the message the installer has for it, never
// with a crash or a hang, and nothing is written outside the target folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "dos/program_end.hpp"
#include "support/run.hpp"
#include "unpack/pak_key.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;

namespace {

// Builds damaged or misleading archives, scripts and host folders, runs the installer or
// floppy-pak on them, and checks the exit code, the message and what the run left on disk. A
// Member describes one archive entry whose header may disagree with its data; Archive turns a list
// of them into the bytes of a PAK file. Distribution lays out a disk and a C: folder, which
// HostileHost extends with an outside folder holding a secret. The archive and script tests use
// StrayFiles to find misplaced files, while the host tests compare the outside folder before and
// after and search both drives for the secret.
struct Member {
  std::string name;
  std::uint16_t method = 0;
  std::string data;         // as stored (compressed)
  // The sizes are signed 64-bit so that -1 can mean unset while a claim such as 0x7FFFFFFF still
  // fits.
  std::int64_t usize = -1;  // -1: the data's size
  std::int64_t csize = -1;  // -1: the data's size
  std::uint32_t crc = 0;
  // While this is true the CRC is computed from data and crc is ignored. A test that wants a wrong
  // CRC, or whose data is a compressed stream, sets it to false.
  bool crcOfData = true;
};

// Appends the low 16 bits with the low byte first, as ZIP headers store numbers: 256 becomes the
// bytes 00 01. Higher bits are dropped.
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Local headers, their data and the central directory's signature, then
// scrambled with the default key as a distribution's archives are.
std::string Archive(const std::vector<Member>& members, bool centralDirectory = true) {
  std::string z;
  for (const auto& m : members) {
    z += "PK\x03\x04";
    // From here on the fields must keep the order and widths of a ZIP local header: version,
    // flags, method, time, date, CRC, compressed size, full size, name length and extra length.
    // With the signature they make 30 bytes.
    Put16(z, 10);
    Put16(z, 0);
    Put16(z, m.method);
    Put16(z, 0);
    // A DOS date counts month and day from one, so 0x21 (month 1, day 1) is the smallest valid
    // value where 0 would not be a date.
    Put16(z, 0x21);
    const auto* bytes = reinterpret_cast<const Bytef*>(m.data.data());
    // The CRC is taken over the bytes as stored, which equals the CRC of the contents just for
    // method 0.
    Put32(z, m.crcOfData ? static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(m.data.size())))
                         : m.crc);
    // A given size changes the header alone; the data appended below keeps its real length. That
    // is how five bytes can claim to be almost 2 GB.
    Put32(z, static_cast<std::uint32_t>(m.csize < 0 ? static_cast<std::int64_t>(m.data.size()) : m.csize));
    Put32(z, static_cast<std::uint32_t>(m.usize < 0 ? static_cast<std::int64_t>(m.data.size()) : m.usize));
    Put16(z, static_cast<std::uint32_t>(m.name.size()));
    Put16(z, 0);
    z += m.name + m.data;
  }
  // The signature and 42 zero bytes add up to 46, the fixed length of a central directory entry.
  // Without them the archive ends right behind the last member's data.
  if (centralDirectory) z += std::string("PK\x01\x02", 4) + std::string(42, '\0');
  std::vector<std::uint8_t> bytes(z.begin(), z.end());
  // Scrambling has to come last because it covers the headers as well as the data; anything
  // appended later would stay plain.
  fi::unpack::ScrambleBytes(bytes, 0, fi::unpack::kDefaultPakKey);
  return {bytes.begin(), bytes.end()};
}

struct Setup {
  fs::path root, disk, c;
};

Setup Distribution(const std::string& name, const std::string& disk, const std::string& menus = "") {
  Setup s;
  s.root = TempFolder(name);
  s.disk = s.root / "disk1";
  s.c = s.root / "c";
  fs::create_directories(s.disk);
  fs::create_directories(s.c);
  // The extra text goes in right behind the two head lines, ahead of the other sections. It may
  // hold whole sections or loose lines, but must end with a line end so that the next section
  // starts on its own line.
  std::string script = "Feindprobe\nPROBE\n" + menus;
  script += OneEntryMenus(menus);
  script += "DFREE:\nA 0\n°\nMFREE:\nA 0\n°\nDISK:\n" + disk + "°\n";
  WriteDosText(s.disk / "INSTALL.CFG", script);
  return s;
}

RunResult Install(const Setup& s, const std::string& keys) {
  return RunHeadless(s.disk, keys, {"--drive", "A=.", "--drive", "C=" + s.c.string()});
}

// Every file under the test's folder that is not on the disk or below the
// installation's target.
std::vector<std::string> StrayFiles(const Setup& s) {
  std::vector<std::string> stray;
  const fs::path target = s.c / "VALDORIN" / "PROBE";
  for (const auto& e : fs::recursive_directory_iterator(s.root)) {
    if (!e.is_regular_file()) continue;
    const auto p = e.path().lexically_normal().string();
    // rfind with position 0 matches at the start alone, so this asks whether the path begins with
    // the folder. Whatever else lies on C:, even directly in its root, counts as stray.
    if (p.rfind(s.disk.string(), 0) == 0 || p.rfind(target.string(), 0) == 0) continue;
    stray.push_back(p);
  }
  return stray;
}

void WriteArchive(const Setup& s, const std::string& bytes) {
  std::ofstream(s.disk / "EVIL.PAK", std::ios::binary) << bytes;
}

}  // namespace

TEST(HostileArchives, NamesThatClimbOutAreRefusedOrSkipped) {
  // The names climb with either kind of slash, start at the root, carry a drive letter with and
  // without a root, or climb from inside a folder: SUB/../../ESCAPE6.TXT ends one level above the
  // target.
  const char* names[] = {"..\\ESCAPE1.TXT", "../ESCAPE2.TXT",        "\\ESCAPE3.TXT", "C:ESCAPE4.TXT",
                         "C:\\ESCAPE5.TXT", "SUB/../../ESCAPE6.TXT", "/ESCAPE7.TXT"};
  for (const char* name : names) {
    const auto s = Distribution("hostile-climb", "%P A 1 EVIL\n");
    WriteArchive(s, Archive({{name, 0, "boese"}}));
    const auto r = Install(s, kToInstallation + "<Enter><Enter>");
    // Skipping the member and going on (0) is as good as refusing it (1), but a refusal has to
    // show its message. The check for stray files applies to both.
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << name << ": " << r.exitCode;
    if (r.exitCode == 1) {
      EXPECT_NE(r.Find("Datei Fehler"), nullptr) << name;
    }
    EXPECT_EQ(StrayFiles(s), std::vector<std::string>{}) << name;
  }
}

TEST(HostileArchives, DamagedArchivesEndWithTheArchiveMessage) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // In plain form this archive has 30 + 7 + 6 bytes for the member and 46 for the central
  // directory, 89 in all. Half of that is 44, so the truncated case keeps the whole member and one
  // byte of the directory's signature.
  const std::string good = Archive({{"GUT.TXT", 0, "inhalt"}});
  std::string wrongSignature = Archive({{"GUT.TXT", 0, "inhalt"}});
  // Changes the third byte of the first signature after scrambling, so the damage is in the bytes
  // as they lie on the disk.
  wrongSignature[2] = static_cast<char>(wrongSignature[2] ^ 0x01);
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"wrong signature", wrongSignature},
      {"no central directory", Archive({{"GUT.TXT", 0, "inhalt"}}, false)},
      {"name of 256", Archive({{std::string(256, 'N'), 0, "x"}})},
      {"size near 2^31", Archive({{"GROSS.TXT", 0, "wenig", -1, 0x7FFFFFF0}})},
      {"crc mismatch", Archive({{"CRC.TXT", 0, "daten", -1, -1, 0x12345678, false}})},
      {"2 GB from 10 bytes",
       Archive({{"BOMBE.TXT", 6, std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF\x10\x32", 10), 0x7FFFFFFF, -1,
                 0, false}})},
      {"shrunk bomb", Archive({{"BOMBE2.TXT", 1, std::string(10, '\x55'), 0x7FFFFFFF, -1, 0, false}})},
  };
  for (const auto& c : cases) {
    const auto s = Distribution("hostile-damaged", "%P A 1 EVIL\n");
    WriteArchive(s, c.bytes);
    const auto r = Install(s, kToInstallation + "<Enter>");
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_NE(r.Find("Fehler in gepackter Datei!"), nullptr) << c.what;
    EXPECT_NE(r.Find("Programmabbruch!"), nullptr) << c.what;
    // A member that claims 2 GB is stopped long before it fills the disk.
    for (const auto& e : fs::recursive_directory_iterator(s.c)) {
      if (e.is_regular_file()) {
        // The limit is 1 MiB, while the sizes claimed come close to 2 GB. Partly unpacked files
        // may remain, so their size is checked and not their absence.
        EXPECT_LT(e.file_size(), 1u << 20) << c.what << " " << e.path();
      }
    }
    EXPECT_EQ(StrayFiles(s), std::vector<std::string>{}) << c.what;
  }
}

TEST(HostileArchives, ANameOf255CharactersIsAccepted) {
  const auto s = Distribution("hostile-255", "%P A 1 EVIL\n");
  // 251 letters and the four characters of .TXT make 255, the longest name accepted; the damaged
  // archives include one of 256, which is refused.
  WriteArchive(s, Archive({{std::string(251, 'L') + ".TXT", 0, "lang"}}));
  const auto r = Install(s, kToInstallation + "<Enter>");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(StrayFiles(s), std::vector<std::string>{});
}

TEST(HostileScripts, EndWithTheMalformedScriptBoxAndNeverHang) {
  struct Case {
    const char* what;
    std::string disk;
    std::string menus;
    std::string keys;
  };
  // A menu section with a title and 1000 entries, each closed by a ~ line and the whole by a °
  // line. Its case sends a single Enter, not the keys that lead to the installation.
  std::string thousand = "GR:\nTitel\n";
  for (int i = 0; i < 1000; ++i) thousand += "Eintrag " + std::to_string(i) + "\n~\n";
  thousand += "°\n";
  const Case cases[] = {
      {"endless jump", "%M A EINS\n%G A 0\n", "", kToInstallation + "<Enter>"},
      {"jump back over a line", "%M A EINS\n%M A ZWEI\n%G G0 1\n", "", kToInstallation + "<Enter>"},
      {"1000 menu entries", "%M A EINS\n", thousand, "<Enter>"},
      {"bad letter in a condition", "%M g1 EINS\n", "", kToInstallation + "<Enter>"},
  };
  for (const auto& c : cases) {
    const auto s = Distribution("hostile-script", c.disk, c.menus);
    const auto r = Install(s, c.keys);
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_NE(r.Find("Fehlerhafte Installationsdatei"), nullptr) << c.what;
  }
  // A script that ends inside a menu section: the section has no terminator.
  const auto s = Distribution("hostile-unterminated", "");
  // Replaces the script that Distribution has just written by one that stops after an entry, with
  // no ° and no further section.
  WriteDosText(s.disk / "INSTALL.CFG", "Feindprobe\nPROBE\nGR:\nTitel\nEintrag\n~\n");
  const auto r = Install(s, "<Enter>");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.Find("Fehlerhafte Installationsdatei"), nullptr);
}

TEST(HostileScripts, LongLinesAndLongConditionsStillInstall) {
  // Lines of 10,000 characters are cut, 2,000 lines outside every section
  // are carried along, and a condition of 255 characters is read whole.
  std::string padding;
  // The lines for i = 0 and i = 1000 have 10,000 characters, the other 1,998 just say Kommentar.
  for (int i = 0; i < 2000; ++i) padding += (i % 1000 == 0 ? std::string(10000, 'z') : "Kommentar") + "\n";
  // One character and 120 pairs make exactly 241. With "%M " before it and " GROSS" behind it the
  // line has 250 characters, so the cut at 255 does not reach the folder name.
  std::string condition = "!";
  while (condition.size() < 241) condition += "X9";  // the line stays within 255
  const auto s = Distribution("hostile-huge", "%M " + condition + " GROSS\n", padding);
  const auto r = Install(s, kToInstallation);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_directory(s.c / "VALDORIN" / "PROBE" / "GROSS"));
}

TEST(HostileScripts, AScriptThatExhaustsTheHeapEndsWithTheRunTimeError) {
  // 100,000 lines take 1.7 MB as a line list, far more than the 64 KB heap;
  // an endless line (16 MB without a line end) takes nothing.
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "Kommentar\n";
  const auto s = Distribution("hostile-heap", "%M A GROSS\n", lines);
  const auto r = Install(s, kToInstallation);
  // 203 is Turbo Pascal's run-time error for a heap overflow, and here it is the exit code as
  // well.
  EXPECT_EQ(r.exitCode, 203);
  EXPECT_NE(r.err.find("Runtime error 203"), std::string::npos) << r.err;
  // The heap runs out before the first folder is made, so C: has no trace of the installation.
  EXPECT_FALSE(fs::exists(s.c / "VALDORIN"));

  const auto endless = Distribution("hostile-endless", "%M A GROSS\n");
  {
    // Appending puts the long line behind the finished DISK: section, so the script before it
    // stays valid and the installation must still succeed. The inner scope closes the file before
    // the installer reads it.
    std::ofstream out(endless.disk / "INSTALL.CFG", std::ios::binary | std::ios::app);
    const std::string block(1 << 20, 'z');
    for (int i = 0; i < 16; ++i) out << block;
  }
  const auto e = Install(endless, kToInstallation);
  EXPECT_EQ(e.exitCode, 0) << e.err;
  EXPECT_TRUE(fs::is_directory(endless.c / "VALDORIN" / "PROBE" / "GROSS"));
  // Removes the 16 MB script again so that it does not stay behind in the temporary folder.
  fs::remove_all(endless.root);
}

namespace {

// A distribution in a hostile host: beside the disk and C: lies a folder
// that no DOS path may reach, which the links of the set-ups point into.
struct Host {
  fs::path root, disk, c, outside;
  fs::path cwd;                   // where the installer starts (the disk)
  // The default names A: as the working directory. An arrange function that moves cwd therefore
  // replaces the arguments too.
  std::vector<std::string> args;  // floppy-install's, or floppy-pak's whole command line
  std::map<std::string, std::string> env;
};

// HoldsTheSecret searches for this text, so it must not appear in any file a test puts on the disk
// or on C: itself.
constexpr const char* kSecret = "GEHEIM: nur ausserhalb der Laufwerke";

Host HostileHost(const std::string& name, const std::string& disk) {
  Host h;
  // With start files, and a closing box that shows the progress panel's
  // last lines.
  const auto s = Distribution(name, disk, "BATCH:\nPROBE.EXE^M\n°\nEND:\nFertig\n°\n");
  h.root = s.root;
  h.disk = s.disk;
  h.c = s.c;
  h.outside = s.root / "outside";
  fs::create_directories(h.outside / "sub");
  std::ofstream(h.outside / "SECRET.TXT", std::ios::binary) << kSecret;
  std::ofstream(h.outside / "sub" / "X.TXT", std::ios::binary) << "x";
  // An ordinary file beside the links, which lets a case show that normal files are still copied
  // while a link is passed over.
  std::ofstream(h.disk / "GAME.DAT", std::ios::binary) << "game data";
  h.cwd = h.disk;
  h.args = {"--drive", "A=.", "--drive", "C=" + h.c.string()};
  return h;
}

// Every entry below the folder with what it holds: a file's bytes, a link's
// target, a directory as such.
std::map<std::string, std::string> Listing(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  // The iterator does not enter linked folders by default, so a link is listed as one entry and
  // cannot lead the listing out of the folder or into a loop.
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const auto& e = *it;
    std::string what;
    // Links have to be tested first, because is_directory and is_regular_file look at what a link
    // points to.
    if (e.is_symlink()) {
      what = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      what = "directory";
    } else if (e.is_regular_file()) {
      // Keeping the contents makes a comparison of two listings show changed bytes as well as
      // added or removed names.
      what = ReadFile(e.path());
    } else {
      // Devices and FIFOs are not opened, since reading one could block or go on without end.
      what = "special";
    }
    entries[fs::relative(e.path(), folder).string()] = what;
  }
  return entries;
}

// Whether any regular file below the folder holds the outside secret: what
// was read outside and written inside.
bool HoldsTheSecret(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    // Links are left out because several cases put a link to SECRET.TXT there themselves; reading
    // through it would find the secret without the program having copied anything.
    if (!e.is_symlink() && e.is_regular_file() && ReadFile(e.path()).find(kSecret) != std::string::npos)
      return true;
  }
  return false;
}

std::string ShownText(const RunResult& r) {
  std::string text = r.out + r.err;
  for (const auto& s : r.snapshots) {
    // All snapshots are joined, so a message counts even if a later screen replaced it. The line
    // end after each row keeps a match from running across two rows.
    for (int row = 0; row < 25; ++row) text += s.Text(row) + "\n";
  }
  return text;
}

}  // namespace

TEST(HostBoundary, HostileSetUpsEndAsDescribedAndTouchNothingOutside) {
  // kCommandLine: the installer refuses its command line before it starts.
  enum class Program : std::uint8_t { kInstaller, kCommandLine, kPak };
  struct Case {
    const char* what;
    std::string disk;  // the DISK: section
    // Receives the host before the run and may change its files as well as cwd, args and env.
    std::function<void(Host&)> arrange;
    int exitCode;
    std::string message;  // on the screen, or in floppy-pak's output
    std::function<void(const Host&)> verify = [](const Host&) {};
    Program program = Program::kInstaller;
    // Cases that rely on file permissions ask for the unprivileged user, because permission bits
    // do not hold back root.
    RunAs as = RunAs::kTester;
  };
  // A relative path, so it can be put below the C: folder of whichever host a case gets.
  const fs::path game = fs::path("VALDORIN") / "PROBE";
  const Case cases[] = {
      {"a linked folder on the disk: delete through it", "%D A A:\\LINK\\*.*\n",
       [](Host& h) { fs::create_directory_symlink(h.outside, h.disk / "LINK"); }, 0, "Fertig"},
      {"a linked folder on the disk: make a directory in it", "%M A A:\\LINK\\X\n",
       [](Host& h) { fs::create_directory_symlink(h.outside, h.disk / "LINK"); }, 1,
       "Kann Verzeichnis A:\\LINK\\X nicht erzeugen!"},
      {"a linked file on the disk: copied by a wildcard", "%C A 1 *.*\n",
       [](Host& h) { fs::create_symlink(h.outside / "SECRET.TXT", h.disk / "PASSWD.TXT"); }, 0,
       "Kopiere:    GAME.DAT",
       [&game](const Host& h) {
         EXPECT_TRUE(fs::exists(h.c / game / "GAME.DAT"));
         EXPECT_FALSE(fs::exists(h.c / game / "PASSWD.TXT"));
       }},
      {"a linked file on the disk: copied by its name", "%C A 1 PASSWD.TXT\n",
       [](Host& h) { fs::create_symlink(h.outside / "SECRET.TXT", h.disk / "PASSWD.TXT"); },
       fi::kExitKeysExhausted, "Bitte Diskette 1 in Laufwerk A: einlegen!"},
      {"a link to a device on the disk", "%C A 1 *.DAT\n",
       [](Host& h) { fs::create_symlink("/dev/zero", h.disk / "ZERO.DAT"); }, 0, "Kopiere:    GAME.DAT",
       [&game](const Host& h) { EXPECT_FALSE(fs::exists(h.c / game / "ZERO.DAT")); }},
      {"a link in C: where a copy goes", "%C A 1 GAME.DAT\n",
       [&game](Host& h) {
         fs::create_directories(h.c / game);
         // The link has the very name the copy is going to write. Following it would overwrite
         // SECRET.TXT, which the comparison of the outside folder would show.
         fs::create_symlink(h.outside / "SECRET.TXT", h.c / game / "GAME.DAT");
       },
       1, "Fehlerhafte Installationsdatei"},
      {"a link in C: deleted by a wildcard, entered by W", "%D A *.*\n%W A LINKDIR\n%C A 1 GAME.DAT\n",
       [&game](Host& h) {
         fs::create_directories(h.c / game);
         fs::create_symlink(h.outside / "SECRET.TXT", h.c / game / "OLD.TXT");
         // If %W entered the linked folder, GAME.DAT would land outside; finding it in the target
         // shows that the current directory did not change.
         fs::create_directory_symlink(h.outside, h.c / game / "LINKDIR");
       },
       0, "Wechsle ins Verzeichnis LINKDIR",
       [&game](const Host& h) { EXPECT_TRUE(fs::exists(h.c / game / "GAME.DAT")); }},
      {"an archive member through a linked folder in C:", "%P A 1 EVIL\n",
       [&game](Host& h) {
         fs::create_directories(h.c / game);
         fs::create_directory_symlink(h.outside, h.c / game / "LINK");
         std::ofstream(h.disk / "EVIL.PAK", std::ios::binary) << Archive({{"LINK/Y.TXT", 0, "boese"}});
       },
       1, "Datei Fehler"},
      {"INSTALL.CFG a FIFO", "",
       [](Host& h) {
         fs::remove(h.disk / "INSTALL.CFG");
         // Opening a FIFO for reading normally blocks until a writer appears, so the installer has
         // to recognise it before opening it that way. The assertion leaves just this function,
         // not the test.
         ASSERT_EQ(::mkfifo((h.disk / "INSTALL.CFG").c_str(), 0644), 0);
       },
       1, "Kann Datei INSTALL.CFG nicht finden"},
      {"INSTALL.CFG a link to /dev/zero", "",
       [](Host& h) {
         fs::remove(h.disk / "INSTALL.CFG");
         // /dev/zero has no end, so reading the script to its end would not finish.
         fs::create_symlink("/dev/zero", h.disk / "INSTALL.CFG");
       },
       1, "Kann Datei INSTALL.CFG nicht finden"},
      {"a copy onto itself", "%W A \\SRC\n%C A 1 FILE.TXT\n",
       [](Host& h) {
         // Started in C:\SRC, so that is the source; W makes it the target.
         fs::create_directories(h.c / "SRC");
         fs::rename(h.disk / "INSTALL.CFG", h.c / "SRC" / "INSTALL.CFG");
         // If the copy opened its target for writing first, the source would be emptied before it
         // was read. The contents must therefore survive, not just the name.
         std::ofstream(h.c / "SRC" / "FILE.TXT", std::ios::binary) << "bleibt";
         h.cwd = h.c / "SRC";
         h.args = {"--drive", "C=" + h.c.string()};
       },
       0, "Kopiere:    FILE.TXT",
       [](const Host& h) { EXPECT_EQ(ReadFile(h.c / "SRC" / "FILE.TXT"), "bleibt"); }},
      {"an archive unpacked over itself", "%W A \\SRC\n%P A 1 SELBST\n",
       [](Host& h) {
         fs::create_directories(h.c / "SRC");
         fs::rename(h.disk / "INSTALL.CFG", h.c / "SRC" / "INSTALL.CFG");
         // The archive's one member has the archive's own name, so unpacking it would write to the
         // file that is being read.
         std::ofstream(h.c / "SRC" / "SELBST.PAK", std::ios::binary) << Archive({{"SELBST.PAK", 0, "leer"}});
         h.cwd = h.c / "SRC";
         h.args = {"--drive", "C=" + h.c.string()};
       },
       1, "Datei Fehler",
       [](const Host& h) {
         // Archive gives the same bytes for the same members, so calling it again yields the
         // expected contents.
         EXPECT_EQ(ReadFile(h.c / "SRC" / "SELBST.PAK"), Archive({{"SELBST.PAK", 0, "leer"}}));
       }},
      {"the start file on a full disk", "%C A 1 GAME.DAT\n",
       [](Host& h) {
         // The arguments are extended, not replaced, so the drives stay as set. The fault applies
         // to the start file alone and GAME.DAT can still be copied.
         h.args.insert(h.args.end(), {"--fault", "full:PROBE.BAT"});
       },
       1, "Nicht genügend Platz auf dem Ziellaufwerk!"},
      {"CONFIG.DAT on a full disk", "%C A 1 GAME.DAT\n",
       [](Host& h) {
         h.args.insert(h.args.end(), {"--fault", "full:CONFIG.DAT"});
       },
       1, "Nicht genügend Platz auf dem Ziellaufwerk!"},
      {"the parent start file of the root", "%W A \\\n", [](Host&) {}, 1,
       "Kann Datei ..\\PROBE.BAT nicht schreiben!"},
      {"a source that cannot be read", "%C A 1 GAME.DAT\n",
       [](Host& h) {
         fs::permissions(h.disk / "GAME.DAT", fs::perms::none);
         // C: is opened to all users so that the unprivileged run can write there and the
         // unreadable source is the one cause of the error.
         fs::permissions(h.c, fs::perms::all);
       },
       1, "Kann Datei GAME.DAT nicht lesen!", [](const Host&) {}, Program::kInstaller, RunAs::kUnprivileged},
      {"a read-only C: with only M lines", "%M A SPIELST\n",
       [](Host& h) {
         // Reading and entering stay allowed for all users and just writing is taken away, so the
         // first folder to be created fails.
         fs::permissions(h.c, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
       },
       1, "Kann Verzeichnis VALDORIN nicht erzeugen!", [](const Host&) {}, Program::kInstaller,
       RunAs::kUnprivileged},
      {"COMSPEC a program whose name ends in sh but is no shell", "%E A @echo hallo\n",
       [](Host& h) {
         const auto program = h.outside / "fish";
         std::ofstream(program) << "#!/bin/sh\necho \"$1\" > ARGS.TXT\n";
         fs::permissions(program, fs::perms::owner_all);
         h.env["COMSPEC"] = program.string();
       },
       0, "Aufruf von echo hallo",
       [&game](const Host& h) { EXPECT_EQ(ReadFile(h.c / game / "ARGS.TXT"), "/C\n"); }},
      {"check-script: INSTALL.CFG a directory", "",
       [](Host& h) {
         fs::remove(h.disk / "INSTALL.CFG");
         fs::create_directory(h.disk / "INSTALL.CFG");
         // For floppy-pak the arguments are the whole command line, so the drive options set by
         // HostileHost are replaced.
         h.args = {"check-script", h.disk.string()};
       },
       1, "no INSTALL.CFG", [](const Host&) {}, Program::kPak},
      {"check-script: INSTALL.CFG a FIFO", "",
       [](Host& h) {
         fs::remove(h.disk / "INSTALL.CFG");
         ASSERT_EQ(::mkfifo((h.disk / "INSTALL.CFG").c_str(), 0644), 0);
         h.args = {"check-script", h.disk.string()};
       },
       1, "no INSTALL.CFG", [](const Host&) {}, Program::kPak},
      {"extract -d: a member through a linked folder", "",
       [](Host& h) {
         // The member that must be refused comes first, so GUT.TXT arriving shows that extraction
         // goes on after it, even though the exit code is 1.
         std::ofstream(h.disk / "EVIL.PAK", std::ios::binary)
             << Archive({{"LINK/Y.TXT", 0, "boese"}, {"GUT.TXT", 0, "gut"}});
         fs::create_directory_symlink(h.outside, h.c / "LINK");
         h.args = {"extract", (h.disk / "EVIL.PAK").string(), "-d", h.c.string()};
       },
       1, "LINK/Y.TXT: not extracted: no folder LINK to put it in",
       [](const Host& h) {
         EXPECT_EQ(ReadFile(h.c / "GUT.TXT"), "gut");
         EXPECT_TRUE(fs::is_symlink(h.c / "LINK"));
       },
       Program::kPak},
      {"extract -d -o: a member where a link stands", "",
       [](Host& h) {
         std::ofstream(h.disk / "EVIL.PAK", std::ios::binary) << Archive({{"PASSWD.TXT", 0, "neu"}});
         // The link stands where the member would go. Even with -o it must stay a link, and the
         // file it points to must keep its contents.
         fs::create_symlink(h.outside / "SECRET.TXT", h.c / "PASSWD.TXT");
         h.args = {"extract", "-o", (h.disk / "EVIL.PAK").string(), "-d", h.c.string()};
       },
       1, "is not a regular file and is not replaced",
       [](const Host& h) { EXPECT_TRUE(fs::is_symlink(h.c / "PASSWD.TXT")); }, Program::kPak},
      {"--keys-file a directory", "",
       [](Host& h) {
         h.args.insert(h.args.end(), {"--keys-file", h.outside.string()});
       },
       fi::kExitUsage, "--keys-file", [](const Host&) {}, Program::kCommandLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto h = HostileHost("boundary", c.disk);
    c.arrange(h);
    // Taken after arrange, because a case may put files of its own into the outside folder, as the
    // one with COMSPEC does.
    const auto before = Listing(h.outside);
    RunResult r;
    if (c.program == Program::kPak) {
      r = fi::e2e::Run(FI_PAK, h.cwd, h.args, h.env);
    } else if (c.program == Program::kCommandLine) {
      // This branch calls Run directly, so it has to supply the headless options itself, in front
      // of the case's own arguments.
      h.args.insert(h.args.begin(), {"--headless", "--keys", "<Enter>"});
      r = fi::e2e::Run(FI_INSTALLER, h.cwd, h.args, h.env);
    } else {
      // The Enters beyond those that start the installation answer the boxes a case may bring up.
      r = RunHeadless(h.cwd, kToInstallation + "<Enter><Enter><Enter>", h.args, h.env, c.as);
    }
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(ShownText(r).find(c.message), std::string::npos) << c.message << "\n" << r.out << r.err;
    EXPECT_EQ(Listing(h.outside), before);
    EXPECT_FALSE(HoldsTheSecret(h.disk));
    EXPECT_FALSE(HoldsTheSecret(h.c));
    c.verify(h);
    std::error_code ec;
    // Gives back write access that a case took away, so the folder can be cleared later. With the
    // error code a failure here does not throw and end the remaining cases.
    fs::permissions(h.c, fs::perms::all, ec);
  }
}
