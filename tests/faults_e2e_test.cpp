// Disk errors and hostile conditions through the built installer, headless,
// with injected faults: what the screen shows, what arrives on the target,
// and the exit code.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;

namespace {

struct Distribution {
  fs::path disk;
  fs::path c;
  std::string game;  // GAME.DAT's bytes
  std::string data1, data2;
};

Distribution MakeDistribution(const std::string& name, const std::string& diskLines) {
  Distribution d;
  const auto root = TempFolder(name);
  d.disk = root / "disk1";
  d.c = root / "c";
  fs::create_directories(d.disk);
  fs::create_directories(d.c);
  std::string script = "Fehlerprobe\nPROBE\n";
  script += OneEntryMenus();
  script += "DFREE:\nA 1000\n°\nMFREE:\nA 1\n°\nDISK:\n" + diskLines + "°\n";
  WriteDosText(d.disk / "INSTALL.CFG", script);
  // Larger than the 64,000-byte copy buffer, so it moves in several blocks.
  for (int i = 0; i < 70000; ++i) d.game += static_cast<char>((i * 7 + i / 251) & 0xFF);
  std::ofstream(d.disk / "GAME.DAT", std::ios::binary) << d.game;
  const auto src = root / "src";
  fs::create_directories(src);
  for (int i = 0; i < 3000; ++i) d.data1 += "Zeile " + std::to_string(i) + " der Daten\r\n";
  d.data2 = std::string(5000, 'x') + "ende";
  std::ofstream(src / "DATA1.TXT", std::ios::binary) << d.data1;
  std::ofstream(src / "DATA2.TXT", std::ios::binary) << d.data2;
  const auto pak = Run(FI_PAK, root,
                       {"create", "-q", (d.disk / "DATA.PAK").string(), "-m", "implode",
                        (src / "DATA1.TXT").string(), (src / "DATA2.TXT").string()});
  EXPECT_EQ(pak.exitCode, 0) << pak.err;
  return d;
}

RunResult Install(const Distribution& d, const std::string& keys, std::vector<std::string> extra = {},
                  const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> args = {"--drive", "A=.", "--drive", "C=" + d.c.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunHeadless(d.disk, keys, args, env);
}

fs::path Target(const Distribution& d) { return d.c / "VALDORIN" / "PROBE"; }

int CountScreensWith(const RunResult& r, const std::string& text) {
  int n = 0;
  for (const auto& s : r.snapshots) {
    for (int row = 0; row < 25; ++row) {
      if (s.Text(row).find(text) != std::string::npos) {
        ++n;
        break;
      }
    }
  }
  return n;
}

const char* kCopyAndUnpack = "%C A 1 GAME.DAT\n%P A 1 DATA\n";

}  // namespace

TEST(Faults, WriteProtectionDuringACopyAsksUntilItIsGone) {
  const auto d = MakeDistribution("fault-wp-copy", kCopyAndUnpack);
  const auto r = Install(d, kToInstallation + "<Enter><Enter>", {"--fault", "0:GAME.DAT:2"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(CountScreensWith(r, "Bitte Schreibschutz entfernen!"), 2);
  const auto* box = r.Find("Bitte Schreibschutz entfernen!");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(r.Find(" WEITER "), nullptr);
  EXPECT_EQ(ReadFile(Target(d) / "GAME.DAT"), d.game);
  EXPECT_EQ(ReadFile(Target(d) / "DATA1.TXT"), d.data1);
}

TEST(Faults, WriteProtectionDuringAnUnpackAsksUntilItIsGone) {
  const auto d = MakeDistribution("fault-wp-unpack", kCopyAndUnpack);
  const auto r = Install(d, kToInstallation + "<Enter><Enter><Enter>", {"--fault", "0:DATA2.TXT:3"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(CountScreensWith(r, "Bitte Schreibschutz entfernen!"), 3);
  EXPECT_EQ(ReadFile(Target(d) / "DATA2.TXT"), d.data2);
}

TEST(Faults, DriveWithoutADiskAsksForTheDisk) {
  const auto d = MakeDistribution("fault-nodisk", kCopyAndUnpack);
  const auto r = Install(d, kToInstallation + "<Enter>", {"--fault", "2:GAME.DAT:1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(CountScreensWith(r, "Eine Diskette sollte schon im Laufwerk sein!"), 1);
  EXPECT_EQ(ReadFile(Target(d) / "GAME.DAT"), d.game);
}

TEST(Faults, BadSectorWithEndeEndsAndKeepsWhatWasInstalled) {
  const auto d = MakeDistribution("fault-bad-ende", "%P A 1 DATA\n%C A 1 GAME.DAT\n");
  const auto r = Install(d, kToInstallation + "<Enter>", {"--fault", "4:GAME.DAT:1"});
  EXPECT_EQ(r.exitCode, 1);
  const auto* box = r.Find("Lesefehler der Quelldiskette!");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(RowHas(*box, 16, "ENDE") && RowHas(*box, 16, "WEITER")) << box->Text(16);
  EXPECT_EQ(ReadFile(Target(d) / "DATA1.TXT"), d.data1);  // installed before the error, kept
  EXPECT_EQ(r.Last().Text(10), std::string(80, ' '));
}

TEST(Faults, BadSectorWithWeiterRetries) {
  const auto d = MakeDistribution("fault-bad-weiter", kCopyAndUnpack);
  const auto r = Install(d, kToInstallation + "<Right><Enter>", {"--fault", "4:GAME.DAT:1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(Target(d) / "GAME.DAT"), d.game);
}

TEST(Faults, WriteFaultShowsItsTwoLines) {
  const auto d = MakeDistribution("fault-write", kCopyAndUnpack);
  const auto r = Install(d, kToInstallation + "<Tab><Enter>", {"--fault", "10:DATA1.TXT:1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.Find("Kann Platte nicht beschreiben!"), nullptr);
  EXPECT_NE(r.Find("Bitte überprüfen"), nullptr);
  EXPECT_EQ(ReadFile(Target(d) / "DATA1.TXT"), d.data1);
}

TEST(Faults, GeneralFailureEndsOnly) {
  const auto d = MakeDistribution("fault-general", kCopyAndUnpack);
  const auto r = Install(d, kToInstallation + "<Enter>", {"--fault", "12:GAME.DAT:1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.Find("Fataler Fehler bitte Rechner neu booten!"), nullptr);
}

TEST(Faults, CriticalErrorOfTheSecondKind) {
  const auto d = MakeDistribution("fault-other", kCopyAndUnpack);
  const auto r = Install(d, kToInstallation + "<Enter>", {"--fault", "other:GAME.DAT:1"});
  EXPECT_EQ(r.exitCode, 1);
  const auto* box = r.Find("Unbekannter Fehler");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(r.Find("AX=-32768"), nullptr);
  EXPECT_NE(r.Find("DI=0"), nullptr);
  EXPECT_NE(r.Find("Programmabbruch"), nullptr);
}

TEST(Faults, FullDiskDuringACopyIsReportedAndEndsWithOne) {
  const auto d = MakeDistribution("fault-full-copy", kCopyAndUnpack);
  const auto r = Install(d, kToInstallation + "<Enter>", {"--fault", "full:GAME.DAT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Find("Fehlerhafte Installationsdatei"), nullptr);
  EXPECT_FALSE(fs::exists(Target(d) / "DATA1.TXT"));  // nothing after the failure
}

TEST(Faults, FullDiskDuringAnUnpackIsReportedAndEndsWithOne) {
  const auto d = MakeDistribution("fault-full-unpack", kCopyAndUnpack);
  const auto r = Install(d, kToInstallation + "<Enter>", {"--fault", "full:DATA1.TXT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.Find("Programmabbruch!"), nullptr);
  EXPECT_EQ(r.Find("CRC OK"), nullptr);
}

TEST(Programs, AnELineThroughComspecSucceedsOrEndsTheInstallation) {
  const auto ok = MakeDistribution("program-ok", "%E A @echo fertig > DONE.TXT\n%C A 1 GAME.DAT\n");
  const auto r1 = Install(ok, kToInstallation, {}, {{"COMSPEC", "/bin/sh"}});
  EXPECT_EQ(r1.exitCode, 0) << r1.err;
  EXPECT_EQ(ReadFile(Target(ok) / "DONE.TXT"), "fertig\n");

  const auto bad = MakeDistribution("program-bad", "%E A @exit 3\n%C A 1 GAME.DAT\n");
  const auto r2 = Install(bad, kToInstallation + "<Enter>", {}, {{"COMSPEC", "/bin/sh"}});
  EXPECT_EQ(r2.exitCode, 1);
  EXPECT_NE(r2.Find("Es ist ein Fehler aufgetreten"), nullptr);
  EXPECT_FALSE(fs::exists(Target(bad) / "GAME.DAT"));
}
