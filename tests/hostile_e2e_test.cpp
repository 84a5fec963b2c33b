// Hostile input through the built installer: archives and scripts that
// nobody checked. Each ends with the message the installer has for it, never
// with a crash or a hang, and nothing is written outside the target folder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "support/run.hpp"
#include "unpack/pak_key.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;

namespace {

struct Member {
  std::string name;
  std::uint16_t method = 0;
  std::string data;         // as stored (compressed)
  std::int64_t usize = -1;  // -1: the data's size
  std::int64_t csize = -1;  // -1: the data's size
  std::uint32_t crc = 0;
  bool crcOfData = true;
};

void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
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
    Put16(z, 10);
    Put16(z, 0);
    Put16(z, m.method);
    Put16(z, 0);
    Put16(z, 0x21);
    const auto* bytes = reinterpret_cast<const Bytef*>(m.data.data());
    Put32(z, m.crcOfData ? static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(m.data.size())))
                         : m.crc);
    Put32(z, static_cast<std::uint32_t>(m.csize < 0 ? static_cast<std::int64_t>(m.data.size()) : m.csize));
    Put32(z, static_cast<std::uint32_t>(m.usize < 0 ? static_cast<std::int64_t>(m.data.size()) : m.usize));
    Put16(z, static_cast<std::uint32_t>(m.name.size()));
    Put16(z, 0);
    z += m.name + m.data;
  }
  if (centralDirectory) z += std::string("PK\x01\x02", 4) + std::string(42, '\0');
  std::vector<std::uint8_t> bytes(z.begin(), z.end());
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
  const char* names[] = {"..\\ESCAPE1.TXT", "../ESCAPE2.TXT",        "\\ESCAPE3.TXT", "C:ESCAPE4.TXT",
                         "C:\\ESCAPE5.TXT", "SUB/../../ESCAPE6.TXT", "/ESCAPE7.TXT"};
  for (const char* name : names) {
    const auto s = Distribution("hostile-climb", "%P A 1 EVIL\n");
    WriteArchive(s, Archive({{name, 0, "boese"}}));
    const auto r = Install(s, kToInstallation + "<Enter><Enter>");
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
  const std::string good = Archive({{"GUT.TXT", 0, "inhalt"}});
  std::string wrongSignature = Archive({{"GUT.TXT", 0, "inhalt"}});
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
        EXPECT_LT(e.file_size(), 1u << 20) << c.what << " " << e.path();
      }
    }
    EXPECT_EQ(StrayFiles(s), std::vector<std::string>{}) << c.what;
  }
}

TEST(HostileArchives, ANameOf255CharactersIsAccepted) {
  const auto s = Distribution("hostile-255", "%P A 1 EVIL\n");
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
  WriteDosText(s.disk / "INSTALL.CFG", "Feindprobe\nPROBE\nGR:\nTitel\nEintrag\n~\n");
  const auto r = Install(s, "<Enter>");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.Find("Fehlerhafte Installationsdatei"), nullptr);
}

TEST(HostileScripts, LongLinesAndLongConditionsStillInstall) {
  // Lines of 10,000 characters are cut, 2,000 lines outside every section
  // are carried along, and a condition of 255 characters is read whole.
  std::string padding;
  for (int i = 0; i < 2000; ++i) padding += (i % 1000 == 0 ? std::string(10000, 'z') : "Kommentar") + "\n";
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
  EXPECT_EQ(r.exitCode, 203);
  EXPECT_NE(r.err.find("Runtime error 203"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(s.c / "VALDORIN"));

  const auto endless = Distribution("hostile-endless", "%M A GROSS\n");
  {
    std::ofstream out(endless.disk / "INSTALL.CFG", std::ios::binary | std::ios::app);
    const std::string block(1 << 20, 'z');
    for (int i = 0; i < 16; ++i) out << block;
  }
  const auto e = Install(endless, kToInstallation);
  EXPECT_EQ(e.exitCode, 0) << e.err;
  EXPECT_TRUE(fs::is_directory(endless.c / "VALDORIN" / "PROBE" / "GROSS"));
  fs::remove_all(endless.root);
}
