/*
 * Feeds scripted keys to the summary and to the whole configuration loop, then checks the screen
 * as it stood when a given key was read. The fixture fills the run state directly, so the summary
 * runs without menus or path dialog, while the last test reaches it through a script. Each test
 * first asserts that the step returned instead of ending the program, because the later checks
 * depend on that.
 */
#include "dialogs/summary.hpp"

#include <gtest/gtest.h>

#include "dialogs/configuration.hpp"
#include "dialogs/test_support.hpp"

namespace fi::dialogs {
namespace {

using namespace fi::literals;
using console::MakeCell;
using testing::DialogTest;
using testing::MakeScript;
using testing::Section;
using ui::testing::AttrAt;
using ui::testing::CellAt;
using ui::testing::TextAt;

class SummaryTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    const char* names[] = {"VGA", "Soundkarte", "Deutsch", "Kein Joystick", "Maus", "EMS"};
    // The index is the option kind, so these names must keep the order of the summary's labels.
    for (int kind = 0; kind < script::kOptionKinds; ++kind) {
      run.selection[static_cast<std::size_t>(kind)] = 0;
      run.optionName[static_cast<std::size_t>(kind)] = names[kind];
    }
    // Sets the panel height, while the selections decide which lines are written; a test that
    // empties a menu has to change both.
    run.shownMenuCount = 6;
    run.sourceDrive = 'A';
    run.sourcePath = "\\";
    run.targetDrive = 'C';
    run.targetPath = "\\VALDORIN\\SPIEL";
  }
  // answer is assigned only when ShowSummary returns. If the keys run out, the exit code 3 comes
  // back and answer keeps its old value.
  std::optional<int> Summary() {
    return Run([&] { answer = ShowSummary(context()); });
  }
  bool answer = false;
};

TEST_F(SummaryTest, SixMenusTenLines) {
  Keys("<Enter>");
  ASSERT_EQ(Summary(), std::nullopt);
  EXPECT_TRUE(answer);
  const auto& shown = AtKey(0);
  // CellAt and AttrAt take the column before the row, while TextAt takes the row first.
  EXPECT_EQ(CellAt(shown, 5, 2), MakeCell(0xDA, 0x5E));
  EXPECT_EQ(CellAt(shown, 74, 15), MakeCell(0xD9, 0x5E));
  EXPECT_NE(TextAt(shown, 2).find(" Konfigurationsparameter (Übersicht) "_cp.str()), std::string::npos);
  const std::vector<std::string> expected = {
      "Grafik:       VGA",     "Sound:        Soundkarte",
      "Tastatur:     Deutsch", "Joystick:     Kein Joystick",
      "Mouse:        Maus",    "Speicher:     EMS",
      "Quellaufwerk: A:",      "Quellpfad:    \\",
      "Ziellaufwerk: C:",      "Zielpfad:     \\VALDORIN\\SPIEL",
  };
  for (std::size_t k = 0; k < expected.size(); ++k) {
    // The border is on row 2 and a blank on row 3, so the first line stands on row 4.
    const int row = 4 + static_cast<int>(k);
    EXPECT_EQ(TextAt(shown, row, 7, 6 + static_cast<int>(expected[k].size())), expected[k]);
    EXPECT_EQ(AttrAt(shown, 7, row), 0x5E);  // yellow on magenta
  }
  // The question below the overview, its top edge on row 16.
  EXPECT_TRUE(TextAt(shown, 16).find('\xDA') != std::string::npos);
  EXPECT_NE(TextAt(shown, 18).find("Alle Eingaben korrekt?"), std::string::npos);
  // The panel's corner is a plain blank again and no saved screen is left over, so each opened
  // panel was closed.
  EXPECT_EQ(CellAt(page(), 5, 2), MakeCell(' ', 0x07));
  EXPECT_EQ(screen.SavedScreens(), 0);
}

TEST_F(SummaryTest, EmptyMenusLeftOutNeinLongValues) {
  run.selection[script::JOY] = -1;
  run.shownMenuCount = 5;
  // After the 14-character label from column 7, 53 characters fill columns 21 to 73; the rest must
  // be cut or it would overwrite the border in column 74.
  run.optionName[script::GR] = std::string(53, 'G') + "ZU LANG";
  run.sourcePath = "\\" + std::string(43, 'Q');                            // 44: shown whole
  run.targetPath = "\\AAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFF";  // 45
  Keys("<Right><Enter>");
  ASSERT_EQ(Summary(), std::nullopt);
  EXPECT_FALSE(answer);
  const auto& shown = AtKey(0);
  EXPECT_EQ(CellAt(shown, 74, 14), MakeCell(0xD9, 0x5E));  // one row shorter
  EXPECT_EQ(TextAt(shown, 4, 7, 73), "Grafik:       " + std::string(53, 'G'));
  EXPECT_EQ(CellAt(shown, 74, 4), MakeCell(0xB3, 0x5E));
  EXPECT_EQ(TextAt(shown, 5, 6, 26), " Sound:        Soundk");  // nothing ran into the next row
  EXPECT_EQ(TextAt(shown, 7, 7, 24), "Mouse:        Maus");
  // 14 label characters and 44 of path make 58, which end in column 64.
  EXPECT_EQ(TextAt(shown, 10, 7, 64), "Quellpfad:    \\" + std::string(43, 'Q'));
  EXPECT_EQ(TextAt(shown, 12, 7, 69),
            "Zielpfad:     \\...\\AAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFF");
  EXPECT_EQ(run.selection[script::JOY], -1);
}

// The whole configuration stage: six menus (one of them empty), the path
// dialog and the summary; NEIN goes round again with the choices kept.
TEST_F(DialogTest, ConfigurationLoopRepeatsWithEarlierChoices) {
  std::vector<std::string> lines;
  for (const char* label : {"GR:", "SND:", "KEY:", "JOY:", "MOUSE:"}) {
    const auto section =
        Section(label, std::string("Titel ") + label, {"Erste", "~", "Zweite", "~", "Dritte", "~"});
    lines.insert(lines.end(), section.begin(), section.end());
  }
  // A section without entries leaves -1 as its selection and is not counted in shownMenuCount.
  const auto empty = Section("XMEM:", "Speicher", {});
  lines.insert(lines.end(), empty.begin(), empty.end());
  for (const char* line : {"DFREE:", "A 0", "°"}) lines.emplace_back(line);
  run.script = MakeScript(lines);
  run.sourceDrive = 'A';
  run.sourcePath = "\\";
  run.targetDrive = 'C';
  MapDrives();
  // Has to come after MapDrives, which builds a new DOS object and would drop this figure.
  dos().freeBytes = 1 << 20;
  testing::fs::create_directories(Folder('C') / "VALDORIN");
  // First pass: GR second entry, SND third, the rest first; the path dialog
  // as proposed; NEIN. Second pass: RETURN everywhere, then JA.
  Keys("<Down><Enter><Up><Enter><Enter><Enter><Enter><Enter><Right><Enter>");
  // The Down here moves KEY from its first entry to its second, hence the 1 and "Zweite" expected
  // below.
  Keys("<Enter><Enter><Down><Enter><Enter><Enter><Enter><Enter>");
  ASSERT_EQ(Run([&] { RunConfiguration(context()); }), std::nullopt);
  EXPECT_EQ(run.selection, (script::Selection{1, 2, 1, 0, 0, -1}));
  EXPECT_EQ(run.optionName[script::SND], "Dritte");
  EXPECT_EQ(run.optionName[script::KEY], "Zweite");
  EXPECT_EQ(run.shownMenuCount, 5);
  EXPECT_EQ(run.targetPath, "\\VALDORIN\\SPIEL");
  // The second pass opened the graphics menu on the entry chosen before.
  const auto& secondGr = AtKey(10);
  EXPECT_NE(TextAt(secondGr, 3).find(" Titel GR: "), std::string::npos);
  EXPECT_EQ(AttrAt(secondGr, 7, 5), 0x71);
  // The summary of five menus: rows 2 to 14.
  EXPECT_EQ(CellAt(AtKey(17), 74, 14), MakeCell(0xD9, 0x5E));
  EXPECT_EQ(TextAt(AtKey(17), 4, 7, 26), "Grafik:       Zweite");
}

}  // namespace
}  // namespace fi::dialogs
