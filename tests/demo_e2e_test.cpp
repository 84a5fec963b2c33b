// The demo distribution installed through the built installer: headless with
// the default choices and a NEIN round, and in a real terminal with real keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/cp437.hpp"
#include "support/run.hpp"
#include "support/tmux.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;

namespace {

const fs::path kDisks = FI_DEMO_DIR;
const fs::path kSources = fs::path(FI_SOURCE_DIR) / "examples" / "demo";

// The demo's files as the disks hold them: code page 437 with CR LF.
std::string DosTextOf(const fs::path& utf8File) {
  std::string bytes;
  for (char c : fi::cp437::FromUtf8(ReadFile(utf8File))) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::vector<std::string> DemoArgs(const fs::path& c) {
  return {"--drive", "A=.", "--drive", "A=../disk2", "--drive", "C=" + c.string()};
}

void ExpectDefaultInstallation(const fs::path& c) {
  const fs::path game = c / "VALDORIN" / "NEBEL";
  for (const char* name : {"KAPITEL1.TXT", "KAPITEL2.TXT", "KAPITEL3.TXT"}) {
    EXPECT_EQ(ReadFile(game / name), DosTextOf(kSources / "archives" / "daten" / name)) << name;
  }
  for (const char* name : {"INSEL.BLD", "FARBEN.PAL"}) {
    EXPECT_EQ(ReadFile(game / name), DosTextOf(kSources / "archives" / "grafik" / name)) << name;
  }
  for (const char* name : {"THEMA.MUS", "STURM.MUS"}) {
    EXPECT_EQ(ReadFile(game / name), DosTextOf(kSources / "archives" / "musik" / name)) << name;
  }
  EXPECT_EQ(ReadFile(game / "SPIELST" / "LIESMICH.TXT"), DosTextOf(kSources / "disk1" / "LIESMICH.TXT"));
  EXPECT_EQ(ReadFile(game / "NEBEL.EXE"), ReadFile(kDisks / "disk1" / "NEBEL.EXE"));
  EXPECT_EQ(ReadFile(game / "KLANG.COM"), ReadFile(kDisks / "disk2" / "KLANG.COM"));
  EXPECT_EQ(ReadFile(game / "BLASTER.SND"), DosTextOf(kSources / "disk2" / "BLASTER.SND"));
  EXPECT_FALSE(fs::exists(game / "ENTPACK.TMP"));  // unpacked, then deleted by the D line
  // The E line's batch file ran in DOSBox, and the sound set-up it calls.
  EXPECT_EQ(ReadFile(game / "SETUP.LOG"), "Einrichtung beendet\r\n");
  EXPECT_EQ(ReadFile(game / "KLANG.CFG"), "Klangdatei: BLASTER.SND\r\n");
  EXPECT_FALSE(fs::exists(game / "EINRICHT.BAT"));         // run, then deleted
  EXPECT_EQ(ReadFile(game / "CONFIG.DAT"), "000-00\r\n");  // JOY: has no entries
  EXPECT_EQ(ReadFile(game / "NEBEL.BAT"), "@ECHO OFF\r\nSET BLASTER=A220 I7 D1\r\nNEBEL.EXE /MAUS /CFG\r\n");
  EXPECT_EQ(ReadFile(c / "VALDORIN" / "NEBEL.BAT"),
            "@ECHO OFF\r\nCD NEBEL\r\nSET BLASTER=A220 I7 D1\r\nNEBEL.EXE /MAUS /CFG\r\nCD ..\r\n");
}

}  // namespace

TEST(Demo, DefaultChoicesInstallEverything) {
  const auto c = TempFolder("demo-default");
  // Five menus (JOY: has none), the path dialog, the summary, the prompt for
  // disk 2 and the closing message.
  const auto r = RunHeadless(kDisks / "disk1",
                             "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>", DemoArgs(c));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectDefaultInstallation(c);
  // Disk 1 is in the drive at the start; the first archive of disk 2 asks
  // for it once, and everything after it is read from disk 2.
  EXPECT_EQ(r.KeyReadsShowing("Bitte Diskette 2 in Laufwerk A: einlegen!"), 1);
  // The summary leaves out JOY:, whose menu has no entries: ten rows less one.
  const auto* summary = r.Find("Konfigurationsparameter");
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(RowHas(*summary, 12, "Zielpfad:     \\VALDORIN\\NEBEL"));
  EXPECT_EQ(summary->Cp437Text(14)[5], '\xC0');  // the panel's bottom left corner
  // The closing message is a green box over the progress panel.
  const auto* end = r.Find("Die Installation ist beendet.");
  ASSERT_NE(end, nullptr);
  EXPECT_NE(r.Find("Entpacke:   KAPITEL1.TXT CRC OK"), nullptr);
  // The end: a blank screen in light grey on black.
  EXPECT_EQ(r.Last().label, "exit 0");
  EXPECT_EQ(r.Last().Text(12), std::string(80, ' '));
}

TEST(Demo, NeinAtTheSummaryRepeatsTheMenusWithTheEarlierChoices) {
  const auto c = TempFolder("demo-nein");
  // First pass: EGA, AdLib; NEIN; second pass keeps them (Return everywhere).
  const std::string pass1 = "<Down><Enter><Down><Enter><Enter><Enter><Enter><Enter><Right><Enter>";
  const std::string pass2 = "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>";
  const auto r = RunHeadless(kDisks / "disk1", pass1 + pass2, DemoArgs(c));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(c / "VALDORIN" / "NEBEL" / "CONFIG.DAT"), "110-00\r\n");
  // AdLib: no BLASTER line, and the music archive is still unpacked.
  EXPECT_EQ(ReadFile(c / "VALDORIN" / "NEBEL" / "NEBEL.BAT"), "@ECHO OFF\r\nNEBEL.EXE /MAUS /CFG\r\n");
  EXPECT_TRUE(fs::exists(c / "VALDORIN" / "NEBEL" / "THEMA.MUS"));
}

TEST(Demo, StartPlaysTheInstalledGameInDosBox) {
  const auto c = TempFolder("demo-start");
  const auto r = RunHeadless(kDisks / "disk1", kToInstallation + "<Enter><Enter>", DemoArgs(c));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path game = c / "VALDORIN" / "NEBEL";
  // The summary names the command, and the command needs no --drive: the
  // manifest knows the drives.
  const std::string command = "floppy-install --start '" + game.string() + "'";
  EXPECT_NE(r.err.find("; play it with " + command), std::string::npos) << r.err;

  const std::map<std::string, std::string> noDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  const auto unseen = fi::e2e::Run(FI_INSTALLER, c, {"--start", game.string()}, noDisplay);
  EXPECT_EQ(unseen.exitCode, 1);
  EXPECT_NE(unseen.err.find("there is no display"), std::string::npos) << unseen.err;
  EXPECT_FALSE(fs::exists(game / "SPIELST" / "STAND.SAV"));

  // NEBEL.BAT runs NEBEL.EXE in its folder with the parameters the BATCH
  // section gave it, and the game reads the choices from CONFIG.DAT.
  const auto played = fi::e2e::Run(FI_INSTALLER, c, {"--start", game.string(), "--headless"}, noDisplay);
  EXPECT_EQ(played.exitCode, 0) << played.err;
  EXPECT_EQ(ReadFile(game / "SPIELST" / "STAND.SAV"),
            "Nebelinsel\r\nParameter: /MAUS /CFG\r\nCONFIG.DAT: 000-00\r\n");
}

TEST(Demo, NoSoundSkipsTheMusicThroughTheJump) {
  const auto c = TempFolder("demo-nosound");
  const std::string keys = "<Enter><Up><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>";
  const auto r = RunHeadless(kDisks / "disk1", keys, DemoArgs(c));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path game = c / "VALDORIN" / "NEBEL";
  EXPECT_EQ(ReadFile(game / "CONFIG.DAT"), "030-00\r\n");
  EXPECT_FALSE(fs::exists(game / "THEMA.MUS"));
  EXPECT_FALSE(fs::exists(game / "BLASTER.SND"));
  EXPECT_TRUE(fs::exists(game / "SETUP.LOG"));
}

TEST(Demo, InARealTerminalWithRealKeys) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const auto c = TempFolder("demo-tmux");
  std::string command = ShellQuote(FI_INSTALLER) + " --no-delay";
  for (const auto& a : DemoArgs(c)) command += " " + ShellQuote(a);
  TmuxSession tmux(kDisks / "disk1", command);
  ASSERT_TRUE(tmux.WaitFor("Grafikkarte auswählen")) << tmux.Capture();
  // The menu panel is magenta, the main window blue, the status line light grey.
  const std::string colours = tmux.CaptureWithEscapes();
  EXPECT_NE(colours.find("44m"), std::string::npos);
  EXPECT_NE(colours.find("45m"), std::string::npos);
  EXPECT_NE(colours.find("47m"), std::string::npos);
  tmux.Send("F1");
  ASSERT_TRUE(tmux.WaitFor("Bitte eine beliebige Taste drücken")) << tmux.Capture();
  EXPECT_TRUE(tmux.WaitFor("Die schönste Darstellung"));
  tmux.Send("Enter");  // closes the help, does not confirm the menu
  ASSERT_TRUE(tmux.WaitFor("F1 Hilfe"));
  tmux.Send("Down");
  tmux.Send("Up");
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("Wollen Sie wirklich die Installation abbrechen?"));
  tmux.Send("Enter");  // NEIN is preselected
  ASSERT_TRUE(tmux.WaitFor("F1 Hilfe"));
  for (int i = 0; i < 5; ++i) {
    tmux.Send("Enter");
  }
  ASSERT_TRUE(tmux.WaitFor("Einstellung der Installationspfade")) << tmux.Capture();
  tmux.Send("Tab");
  tmux.Send("Tab");
  tmux.Send("Tab");
  ASSERT_TRUE(tmux.WaitFor("Zielpfad editieren"));
  tmux.Send("Space");  // the blank empties the field
  tmux.Send("\\spiele\\nebel", true);
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("\\SPIELE\\NEBEL")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor("Alle Eingaben korrekt?")) << tmux.Capture();
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("Bitte Diskette 2 in Laufwerk A: einlegen!")) << tmux.Capture();
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("Die Installation ist beendet.")) << tmux.Capture();
  tmux.Send("Enter");
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Capture();
  const fs::path game = c / "SPIELE" / "NEBEL";
  EXPECT_EQ(ReadFile(game / "KAPITEL1.TXT"), DosTextOf(kSources / "archives" / "daten" / "KAPITEL1.TXT"));
  EXPECT_EQ(ReadFile(game / "CONFIG.DAT"), "000-00\r\n");
  // Not below a VALDORIN directory: no parent batch file.
  EXPECT_FALSE(fs::exists(c / "SPIELE" / "NEBEL.BAT"));
}

TEST(Demo, MakeDemoInstallsWithReturnAtEveryScreen) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const auto here = TempFolder("demo-script");
  TmuxSession tmux(here, "FI_DEMO_BUILT=1 " + ShellQuote(std::string(FI_SOURCE_DIR) + "/scripts/demo.sh") +
                             " " + ShellQuote(FI_BINARY_DIR));
  ASSERT_TRUE(tmux.WaitFor("Grafikkarte auswählen", std::chrono::seconds(60))) << tmux.Capture();
  // Five menus (JOY: has no entries), the path dialog, the summary, the
  // prompt for disk 2, the closing message.
  const char* screens[] = {"Grafikkarte",
                           "Soundkarte",
                           "Tastatur",
                           "Maus",
                           "Speicherverwaltung",
                           "Einstellung der Installationspfade",
                           "Alle Eingaben korrekt?",
                           "Bitte Diskette 2 in Laufwerk A: einlegen!",
                           "Die Installation ist beendet."};
  for (const char* screen : screens) {
    ASSERT_TRUE(tmux.WaitFor(screen)) << screen << "\n" << tmux.Capture();
    if (screen == screens[std::size(screens) - 1]) {
      // The E line's batch file ran in DOSBox, which drew nothing here: the
      // panel is the installer's, with the lines before and after the call.
      const std::string shown = tmux.Capture();
      EXPECT_NE(shown.find("│Aufruf von EINRI"), std::string::npos) << shown;  // under the box
      EXPECT_NE(shown.find("Lösche:     EINRICHT.BAT"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("Die Nebelinsel wird eingerichtet."), std::string::npos) << shown;
      EXPECT_EQ(shown.find("Soundkarte wird eingerichtet"), std::string::npos) << shown;
    }
    tmux.Send("Enter");
  }
  EXPECT_EQ(tmux.WaitExit(std::chrono::seconds(30)), 0) << tmux.Capture();
  const fs::path game = fs::path(FI_BINARY_DIR) / "demo" / "C" / "VALDORIN" / "NEBEL";
  EXPECT_TRUE(fs::exists(game / "CONFIG.DAT"));
  EXPECT_EQ(ReadFile(game / "KLANG.CFG"), "Klangdatei: BLASTER.SND\r\n");
}
