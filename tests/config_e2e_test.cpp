// The configuration screens through the built installer, headless: menus and
// their help, the path dialog and its refusals, the space and memory checks.
// Cells are checked where the screens have fixed places.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run.hpp"

using namespace fi::e2e;
namespace fs = std::filesystem;

namespace {

const char* kGraphics =
    "GR:\nGrafik\nVGA\nHilfe zu VGA, erste Zeile\nzweite Zeile\n~\nEGA\n~\nHercules\n~\n°\n";

struct Config {
  std::string dfree = "A 100";
  std::string mfree = "A 1";
  std::string graphics = kGraphics;
};

fs::path Distribution(const std::string& name, const Config& config = {}) {
  const auto root = TempFolder(name);
  fs::create_directories(root / "disk1");
  fs::create_directories(root / "c");
  std::string script = "Konfigurationsprobe\nPROBE\n" + config.graphics;
  script += OneEntryMenus(config.graphics);
  script += "DFREE:\n" + config.dfree + "\n°\nMFREE:\n" + config.mfree + "\n°\nDISK:\n°\n";
  WriteDosText(root / "disk1" / "INSTALL.CFG", script);
  return root;
}

RunResult Install(const fs::path& root, const std::string& keys, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--drive", "A=.", "--drive", "C=" + (root / "c").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunHeadless(root / "disk1", keys, args);
}

const std::string kFiveMenus = "<Enter><Enter><Enter><Enter><Enter>";

}  // namespace

TEST(Configuration, MenuPanelBarsAndHelpWindow) {
  const auto root = Distribution("config-menu");
  const auto r = Install(root, "<Down><F1><Enter><Esc><Enter>" + kFiveMenus + "<Esc><Left><Enter>");
  ASSERT_GE(r.snapshots.size(), 3u);
  const auto& menu = r.snapshots[0];
  // Panel 5,3 - 74,7 for three entries, title with a blank either side.
  EXPECT_EQ(menu.Cp437Text(3)[5], '\xDA');
  EXPECT_EQ(menu.Cp437Text(7)[74], '\xD9');
  EXPECT_TRUE(RowHas(menu, 3, " Grafik "));
  // Bars of 66 cells from column 7: the first highlighted blue on light grey.
  EXPECT_EQ(menu.Cp437Text(4).substr(7, 66), " VGA" + std::string(62, ' '));
  EXPECT_EQ(menu.Attribute(7, 4), 0x71);
  EXPECT_EQ(menu.Attribute(72, 4), 0x71);
  EXPECT_EQ(menu.Attribute(73, 4), 0x5F);  // the interior beyond the bar
  EXPECT_EQ(menu.Attribute(7, 5), 0x5E);   // yellow on magenta
  EXPECT_TRUE(RowHas(menu, 24, "F1 Hilfe"));
  EXPECT_EQ(menu.Attribute(2, 24), 0x74);  // F1 in red on light grey
  // After Down, F1 shows EGA's help: green panel 4,2 - 75,5 (m = 2 lines).
  const auto& help = r.snapshots[2];
  EXPECT_TRUE(RowHas(help, 2, " EGA "));
  EXPECT_EQ(help.Cp437Text(5)[75], '\xD9');
  EXPECT_EQ(help.Attribute(10, 3), 0x2F);
  EXPECT_TRUE(RowHas(help, 24, "Bitte eine beliebige Taste drücken"));
  // Return closed the help without confirming; Esc asked, NEIN went back.
  EXPECT_NE(r.Find("Wollen Sie wirklich die Installation abbrechen?"), nullptr);
  // The final Esc in the path dialog, then JA (Left, Return): cancelled.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.Last().Text(12), std::string(80, ' '));
}

TEST(Configuration, AHelpTitleWiderThanItsFrameIsCutToIt) {
  // An entry name of 80 characters: the bar shows 65 of them, the help
  // window's top edge (columns 5 to 74) its first 69 after the blank, and
  // row 2 of the main window beside the help stays as it was.
  const std::string name = "Ein sehr langer Eintrag, der weder in den Balken noch in den Hilfetitel passt.";
  const std::string longName = (name + std::string(80, '!')).substr(0, 80);
  const auto root =
      Distribution("config-help-title", {.graphics = "GR:\nGrafik\n" + longName + "\nHilfe\n~\n°\n"});
  const auto r = Install(root, "<F1><Enter><Esc><Left><Enter>");
  EXPECT_EQ(r.exitCode, 2);
  ASSERT_GE(r.snapshots.size(), 2u);
  const auto& menu = r.snapshots[0];
  const auto& help = r.snapshots[1];
  ASSERT_TRUE(RowHas(help, 24, "Bitte eine beliebige Taste drücken"));
  EXPECT_EQ(help.Cp437Text(2).substr(4, 72), "\xDA " + longName.substr(0, 69) + "\xBF");
  for (int column : {0, 1, 2, 3, 76, 77, 78, 79}) {
    EXPECT_EQ(help.Cp437Text(2)[static_cast<std::size_t>(column)],
              menu.Cp437Text(2)[static_cast<std::size_t>(column)])
        << column;
    EXPECT_EQ(help.Attribute(column, 2), menu.Attribute(column, 2)) << column;
  }
  EXPECT_EQ(help.Cp437Text(2)[0], '\xBA');  // the main window's left frame
}

TEST(Configuration, PathDialogRefusesBadPathsAndAMissingSource) {
  const auto root = Distribution("config-paths");
  const std::string keys = "<Enter>" + kFiveMenus +
                           // field 4: empty it, a path ending in a backslash
                           "<Tab><Tab><Tab><Space>\\SPIEL\\<Enter><Enter>"
                           // field 2 (Tab from 4 wraps to 1): a source that does not exist
                           "<Tab><Tab><Space>\\NICHTDA<Tab><Tab><Space>\\SPIEL<Enter><Enter>"
                           "<Esc><Left><Enter>";
  const auto r = Install(root, keys);
  EXPECT_EQ(r.exitCode, 2);
  const auto* dialog = r.Find("Einstellung der Installationspfade");
  ASSERT_NE(dialog, nullptr);
  // Panel 5,3 - 74,13 on light grey; labels at interior column 2, fields from 16.
  EXPECT_TRUE(RowHas(*dialog, 5, "Quellaufwerk:"));
  EXPECT_TRUE(RowHas(*dialog, 11, "Zielpfad:"));
  EXPECT_EQ(dialog->Attribute(7, 5), 0x7F);  // the current field's label in white
  EXPECT_EQ(dialog->Attribute(7, 7), 0x70);
  EXPECT_EQ(dialog->Cp437Text(11).substr(21, 15), "\\VALDORIN\\PROBE");
  EXPECT_EQ(dialog->Attribute(21, 11), 0x1F);
  // Drives A: and C: are mapped: the letters run to C, the last drive.
  EXPECT_TRUE(RowHas(*dialog, 24, "A-C Quellaufwerk wechseln")) << dialog->Text(24);
  EXPECT_NE(r.Find("Zielpfad nicht gültig!"), nullptr);
  EXPECT_NE(r.Find("Anmerkung: Es sind keine relativen Angaben möglich"), nullptr);
  EXPECT_NE(r.Find("Quellpfad exitstiert nicht"), nullptr);
}

TEST(Configuration, TooLittleSpaceSendsTheUserBack) {
  // Free space is at most 2,147,483,647 bytes and equality is not enough.
  const auto root = Distribution("config-space", {.dfree = "A 2147483647"});
  const auto r = Install(root, "<Enter>" + kFiveMenus + "<Enter><Enter><Esc><Left><Enter>");
  EXPECT_EQ(r.exitCode, 2);
  const auto* box = r.Find("Nicht genügent freier Speicherplatz");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(r.Find("auf Laufwerk C:"), nullptr);
  EXPECT_NE(r.Find("Benötigt : 2147483647 Bytes"), nullptr);
  EXPECT_NE(r.Find(" ZURÜCK "), nullptr);
}

TEST(Configuration, MemoryWarningAndAdvice) {
  // 600 KB asked for, about 594 KB free.
  const auto root = Distribution("config-memory", {.mfree = "A 600"});
  const auto no = Install(root, "<Enter>" + kFiveMenus + "<Enter><Enter><Enter><Enter>");
  EXPECT_EQ(no.exitCode, 1);
  EXPECT_NE(no.Find("WARNUNG:"), nullptr);
  EXPECT_NE(no.Find("Benötigt:    614400 Bytes"), nullptr);
  EXPECT_NE(no.Find("Vorhanden:   608352 Bytes"), nullptr);
  EXPECT_NE(no.Find("HINWEIS:"), nullptr);
  EXPECT_NE(no.Find("■ Benutzen Sie, wenn möglich einen EMS-Treiber"), nullptr);

  const auto yes = Install(Distribution("config-memory-ja", {.mfree = "A 600"}),
                           "<Enter>" + kFiveMenus + "<Enter><Enter><Left><Enter>");
  EXPECT_EQ(yes.exitCode, 0) << yes.err;
  // A lower program segment leaves more memory: no warning at all.
  const auto more = Install(Distribution("config-memory-psp", {.mfree = "A 600"}),
                            "<Enter>" + kFiveMenus + "<Enter><Enter>", {"--psp-segment", "0x0100"});
  EXPECT_EQ(more.exitCode, 0) << more.err;
  EXPECT_EQ(more.Find("WARNUNG:"), nullptr);
}
