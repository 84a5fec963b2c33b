// Start-up and shutdown through the built installer, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;

namespace {

// A script with all sections a run reaches before the first menu.
const char* kMinimalScript =
    "Das Geheimnis der Nebelinsel\n"
    "NEBEL\n"
    "GR:\nGrafik\nVGA\n~\n°\n";

void ExpectBlankEnd(const RunResult& r) {
  const auto& last = r.Last();
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(last.Text(row), std::string(80, ' ')) << "row " << row;
    for (int col = 0; col < 80; ++col) ASSERT_EQ(last.Attribute(col, row), 0x07) << col << "," << row;
  }
  EXPECT_EQ(last.cursor.column, 0);
  EXPECT_EQ(last.cursor.row, 0);
}

}  // namespace

TEST(StartUp, MissingScriptShowsOnlyTheRedBoxAndEndsWithOne) {
  const auto dir = TempFolder("startup-missing");
  std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
  const auto r = RunHeadless(dir, "<Enter>", {"--drive", "C=" + (dir / "c").string()});
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.snapshots.size(), 2u);
  const auto& box = r.snapshots[0];
  EXPECT_TRUE(RowHas(box, 9, "Kann Datei INSTALL.CFG nicht finden"));
  EXPECT_TRUE(RowHas(box, 10, "Installation wird abgebrochen"));
  EXPECT_TRUE(RowHas(box, 11, "INSTALL.CFG muß im aktuellen Verzeichnis sein"));
  EXPECT_TRUE(RowHas(box, 13, "  ENDE  "));
  EXPECT_EQ(box.Attribute(14, 7), 0x4F);  // white frame on red
  EXPECT_EQ(box.Attribute(0, 0), 0x07);   // nothing drawn behind it
  EXPECT_EQ(r.Last().label, "exit 1");
  ExpectBlankEnd(r);
}

TEST(StartUp, MainWindowCentresTheTitleAndAnyWordShowsTheInformationBox) {
  const auto dir = TempFolder("startup-info");
  std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
  WriteDosText(dir / "INSTALL.CFG", kMinimalScript);
  const auto r = RunHeadless(dir, "<Enter><Esc><Enter>", {"x", "--drive", "C=" + (dir / "c").string()});
  ASSERT_GE(r.snapshots.size(), 2u);
  const auto& info = r.snapshots[0];
  // Main window: double frame, white on blue, title centred with a blank either side.
  EXPECT_EQ(info.Cp437Text(0)[0], '\xC9');
  EXPECT_EQ(info.Attribute(2, 2), 0x1F);
  EXPECT_TRUE(RowHas(info, 0, " Das Geheimnis der Nebelinsel "));
  EXPECT_TRUE(RowHas(info, 23, "╚"));
  // Information box with the figures right-aligned in nine columns.
  const auto* box = r.Find("Version 1.0");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(r.Find("Freier Speicher:    608352"), nullptr);
  EXPECT_NE(r.Find("PSP            :      4608"), nullptr);
  EXPECT_NE(r.Find("Programmlänge  : "), nullptr);
}

TEST(StartUp, WithoutWordsNoInformationBox) {
  const auto dir = TempFolder("startup-noinfo");
  std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
  WriteDosText(dir / "INSTALL.CFG", kMinimalScript);
  const auto r = RunHeadless(dir, "<Esc><Enter>", {"--drive", "C=" + (dir / "c").string()});
  EXPECT_EQ(r.Find("Version 1.0"), nullptr);
}

TEST(StartUp, CtrlBreakAtAKeyReadWritesCaretCAndEndsWith255) {
  const auto dir = TempFolder("startup-break");
  std::filesystem::create_directories(dir / "c");  // a --drive folder must exist
  WriteDosText(dir / "INSTALL.CFG", kMinimalScript);
  const auto r = RunHeadless(dir, "<Ctrl-C>", {"x", "--drive", "C=" + (dir / "c").string()});
  EXPECT_EQ(r.exitCode, 255);
  const auto& last = r.Last();
  EXPECT_EQ(last.label, "exit 255");
  // The screen is left as it was (no clean-up), with ^C at the cursor, which
  // the box had put in the top-left corner, and the cursor on the next line.
  EXPECT_TRUE(RowHas(last, 0, "^C"));
  EXPECT_NE(r.Find("Version 1.0"), nullptr);
  EXPECT_TRUE(RowHas(last, 9, "Version 1.0") || RowHas(last, 8, "Version 1.0") ||
              RowHas(last, 7, "Version 1.0"));
  EXPECT_EQ(last.cursor.row, 1);
}

TEST(StartUp, BadHostCommandLinesEndWith64) {
  const auto dir = TempFolder("startup-usage");
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},       {"--pak-key", "1234"}, {"--fault", "13:X"},
      {"--drive", "=x"}, {"--headless"},        {"--headless", "--keys", "<Nope>"},
  };
  for (const auto& args : cases) {
    const auto r = fi::e2e::Run(FI_INSTALLER, dir, args);
    EXPECT_EQ(r.exitCode, 64) << args[0];
    EXPECT_NE(r.err.find("floppy-install: "), std::string::npos) << args[0];
  }
}

TEST(StartUp, TheArchiveKeyIsASetting) {
  const auto dir = TempFolder("startup-key");
  fs::create_directories(dir / "c");
  std::string script = "Schluesselprobe\nPROBE\n";
  script += OneEntryMenus();
  script += "DFREE:\nA 0\n°\nMFREE:\nA 0\n°\nDISK:\n%P A 1 DATEN\n°\n";
  WriteDosText(dir / "INSTALL.CFG", script);
  std::ofstream(dir / "INHALT.TXT") << "geheim";
  const std::string key(64, 'a');
  const auto pak = fi::e2e::Run(FI_PAK, dir, {"create", "-q", "--key", key, "DATEN.PAK", "INHALT.TXT"});
  ASSERT_EQ(pak.exitCode, 0) << pak.err;
  const std::string keys = kToInstallation + "<Enter>";
  const std::vector<std::string> drives = {"--drive", "A=.", "--drive", "C=" + (dir / "c").string()};

  auto args = drives;
  args.insert(args.end(), {"--pak-key", key});
  const auto good = RunHeadless(dir, keys, args);
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(ReadFile(dir / "c" / "VALDORIN" / "PROBE" / "INHALT.TXT"), "geheim");

  fs::remove_all(dir / "c");
  fs::create_directories(dir / "c");
  const auto wrong = RunHeadless(dir, keys, drives);  // the built-in key
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.Find("Fehler in gepackter Datei!"), nullptr);
}
