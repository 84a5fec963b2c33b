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

// What one fault comes to: the box and how often it is shown, the buttons in
// a row of the box, the exit code, and what arrives on the target whole.
struct FaultCase {
  const char* name;
  const char* fault;
  const char* keys;  // after the summary, at the boxes
  int exitCode;
  std::vector<std::string> shown = {};                   // the first is the box's own line
  int times = 0;                                         // how many screens show it; 0: not counted
  std::vector<std::pair<int, std::string>> boxRow = {};  // a row of that screen and a text in it
  std::vector<std::string> installed = {};               // files that arrive whole
  std::vector<std::string> missing = {};                 // files not there at the end
  std::vector<std::string> notShown = {};
  const char* disk = kCopyAndUnpack;
  bool blankEnd = false;  // the screen left blank
};

}  // namespace

TEST(Faults, EachDiskErrorShowsItsBoxAndEndsAsItsButtonsSay) {
  const std::string kWp = "Bitte Schreibschutz entfernen!";
  const FaultCase cases[] = {
      // Write protection and an empty drive ask until the cause is gone.
      {.name = "wp-copy",
       .fault = "0:GAME.DAT:2",
       .keys = "<Enter><Enter>",
       .exitCode = 0,
       .shown = {kWp, " WEITER "},
       .times = 2,
       .installed = {"GAME.DAT", "DATA1.TXT"}},
      {.name = "wp-unpack",
       .fault = "0:DATA2.TXT:3",
       .keys = "<Enter><Enter><Enter>",
       .exitCode = 0,
       .shown = {kWp},
       .times = 3,
       .installed = {"DATA2.TXT"}},
      {.name = "nodisk",
       .fault = "2:GAME.DAT:1",
       .keys = "<Enter>",
       .exitCode = 0,
       .shown = {"Eine Diskette sollte schon im Laufwerk sein!"},
       .times = 1,
       .installed = {"GAME.DAT"}},
      // A bad sector: ENDE (the default) ends and keeps what was installed
      // before it; WEITER retries.
      {.name = "bad-ende",
       .fault = "4:GAME.DAT:1",
       .keys = "<Enter>",
       .exitCode = 1,
       .shown = {"Lesefehler der Quelldiskette!"},
       .boxRow = {{16, "ENDE"}, {16, "WEITER"}},
       .installed = {"DATA1.TXT"},
       .missing = {"GAME.DAT"},
       .disk = "%P A 1 DATA\n%C A 1 GAME.DAT\n",
       .blankEnd = true},
      {.name = "bad-weiter",
       .fault = "4:GAME.DAT:1",
       .keys = "<Right><Enter>",
       .exitCode = 0,
       .shown = {"Lesefehler der Quelldiskette!"},
       .installed = {"GAME.DAT"}},
      {.name = "write",
       .fault = "10:DATA1.TXT:1",
       .keys = "<Tab><Enter>",
       .exitCode = 0,
       .shown = {"Kann Platte nicht beschreiben!", "Bitte überprüfen"},
       .installed = {"DATA1.TXT"}},
      {.name = "general",
       .fault = "12:GAME.DAT:1",
       .keys = "<Enter>",
       .exitCode = 1,
       .shown = {"Fataler Fehler bitte Rechner neu booten!"},
       .missing = {"GAME.DAT"}},
      {.name = "other",
       .fault = "other:GAME.DAT:1",
       .keys = "<Enter>",
       .exitCode = 1,
       .shown = {"Unbekannter Fehler", "AX=-32768", "DI=0", "Programmabbruch"},
       .missing = {"GAME.DAT"}},
      // A full disk is no box of its own: the copy or the unpack says so and
      // nothing after it is done.
      {.name = "full-copy",
       .fault = "full:GAME.DAT",
       .keys = "<Enter>",
       .exitCode = 1,
       .missing = {"DATA1.TXT"},
       .notShown = {"Fehlerhafte Installationsdatei"}},
      {.name = "full-unpack",
       .fault = "full:DATA1.TXT",
       .keys = "<Enter>",
       .exitCode = 1,
       .shown = {"Programmabbruch!"},
       .notShown = {"CRC OK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = MakeDistribution(std::string("fault-") + c.name, c.disk);
    const auto r = Install(d, kToInstallation + c.keys, {"--fault", c.fault});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    for (const auto& text : c.shown) EXPECT_NE(r.Find(text), nullptr) << text;
    for (const auto& text : c.notShown) EXPECT_EQ(r.Find(text), nullptr) << text;
    if (c.times > 0) {
      EXPECT_EQ(CountScreensWith(r, c.shown.front()), c.times);
    }
    if (const auto* box = c.shown.empty() ? nullptr : r.Find(c.shown.front())) {
      for (const auto& [row, text] : c.boxRow) EXPECT_TRUE(RowHas(*box, row, text)) << box->Text(row);
    }
    const std::map<std::string, std::string> bytes = {
        {"GAME.DAT", d.game}, {"DATA1.TXT", d.data1}, {"DATA2.TXT", d.data2}};
    for (const auto& name : c.installed) EXPECT_EQ(ReadFile(Target(d) / name), bytes.at(name)) << name;
    for (const auto& name : c.missing) EXPECT_FALSE(fs::exists(Target(d) / name)) << name;
    if (c.blankEnd) {
      EXPECT_EQ(r.Last().Text(10), std::string(80, ' '));
    }
  }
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
