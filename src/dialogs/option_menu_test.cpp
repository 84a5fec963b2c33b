#include "dialogs/option_menu.hpp"

#include <gtest/gtest.h>

#include "dialogs/test_support.hpp"
#include "script/menu_section.hpp"

namespace fi::dialogs {
namespace {

using namespace fi::literals;
using console::CellAttr;
using console::MakeCell;
using testing::DialogTest;
using testing::MakeScript;
using testing::Section;
using ui::testing::AttrAt;
using ui::testing::CellAt;
using ui::testing::TextAt;

class OptionMenuTest : public DialogTest {
 protected:
  void UseMenu(const std::vector<std::string>& body, const std::string& title = "Grafikkarte") {
    run.script = MakeScript(Section("GR:", title, body));
  }
  std::optional<int> Menu(std::int16_t current = 0) {
    return Run([&] { result = OptionMenu(context(), "GR:", current, script::GR); });
  }
  std::int16_t result = -99;
};

const std::vector<std::string> kThree = {"VGA", "Die VGA-Karte", "mit 256 Farben", "~", "EGA",
                                         "~",   "Hercules",      "Monochrom",      "~"};

TEST_F(OptionMenuTest, PanelBarsAndStatusLine) {
  UseMenu(kThree);
  Keys("<Down><Enter>");
  ASSERT_EQ(Menu(), std::nullopt);
  EXPECT_EQ(result, 1);
  const auto& shown = AtKey(0);
  // The panel: columns 5-74, rows 3 to c + 4, yellow frame on magenta.
  EXPECT_EQ(CellAt(shown, 5, 3), MakeCell(0xDA, 0x5E));
  EXPECT_EQ(CellAt(shown, 74, 7), MakeCell(0xD9, 0x5E));
  EXPECT_EQ(TextAt(shown, 3, 34, 46), " Grafikkarte ");
  // Bars of 66 cells at interior column 2: screen column 7 to 72.
  EXPECT_EQ(TextAt(shown, 4, 7, 72), " VGA" + std::string(62, ' '));
  EXPECT_EQ(TextAt(shown, 6, 7, 72), " Hercules" + std::string(57, ' '));
  for (int column = 7; column <= 72; ++column) {
    EXPECT_EQ(AttrAt(shown, column, 4), 0x71);
    EXPECT_EQ(AttrAt(shown, column, 5), 0x5E);
  }
  EXPECT_EQ(AttrAt(shown, 6, 4), 0x5F);  // interior column 1 is not part of the bar
  EXPECT_EQ(AttrAt(shown, 73, 4), 0x5F);
  std::string status = "  F1 Hilfe   \x18\x19 anwählen   RETURN Anwahl bestätigen   ESC Programmabbruch"_cp;
  status.resize(80, ' ');
  EXPECT_EQ(TextAt(shown, 24), status);
  EXPECT_EQ(AttrAt(shown, 2, 24), 0x74);
  EXPECT_EQ(AttrAt(shown, 5, 24), 0x70);
  EXPECT_EQ(AttrAt(AtKey(1), 7, 5), 0x71);  // DOWN moved the bar
  // RETURN: the screen under the panel is back, row 24 blank black on grey.
  for (int column = 0; column < 80; ++column) EXPECT_EQ(CellAt(page(), column, 24), MakeCell(' ', 0x70));
  EXPECT_EQ(CellAt(page(), 5, 3), MakeCell(' ', 0x07));
  EXPECT_EQ(run.optionName[script::GR], "EGA");
  EXPECT_EQ(run.shownMenuCount, 1);
  EXPECT_EQ(screen.SavedScreens(), 0);
}

TEST_F(OptionMenuTest, MovingTheHighlight) {
  struct Case {
    const char* keys;
    std::int16_t current;
    std::int16_t result;
  };
  const Case cases[] = {
      {"<Up><Enter>", 0, 2},    // wraps to the last
      {"<Down><Enter>", 2, 0},  // and back to the first
      {"<Down><Down><Up><Enter>", 0, 1},
      {"P<Enter>", 0, 1},          // P is 50h, DOWN's scan code
      {"H<Enter>", 0, 2},          // H is 48h, UP's
      {"xq<Right><Enter>", 1, 1},  // other keys change nothing
      {"<Enter>", 7, 0},           // a highlight out of range starts on the first
      {"<Enter>", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    UseMenu(kThree);
    Keys(c.keys);
    ASSERT_EQ(Menu(c.current), std::nullopt);
    EXPECT_EQ(result, c.result);
  }
  EXPECT_EQ(run.shownMenuCount, 8);
}

TEST_F(OptionMenuTest, OneEntryMenu) {
  UseMenu({"Nur eine", "~"});
  Keys("<Up><Down><Enter>");
  ASSERT_EQ(Menu(), std::nullopt);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(CellAt(AtKey(0), 74, 5), MakeCell(0xD9, 0x5E));  // bottom c + 4 = 5
}

TEST_F(OptionMenuTest, HelpWindow) {
  UseMenu(kThree);
  // F1 on the first entry, RETURN closes the help without confirming;
  // ";" (3Bh) opens the help as F1 does.
  Keys("<F1><Enter><Down><Down>;x<Enter>");
  ASSERT_EQ(Menu(), std::nullopt);
  EXPECT_EQ(result, 2);
  const auto& help = AtKey(1);
  // m = 4 lines (name, two help lines, "~"): panel 4,2 - 75,7 on green.
  EXPECT_EQ(CellAt(help, 4, 2), MakeCell(0xDA, 0x2E));
  EXPECT_EQ(CellAt(help, 75, 7), MakeCell(0xD9, 0x2E));
  EXPECT_EQ(TextAt(help, 2, 38, 42), " VGA ");
  // Help lines white at interior column 2 from interior row 2.
  EXPECT_EQ(TextAt(help, 4, 6, 19), "Die VGA-Karte ");
  EXPECT_EQ(AttrAt(help, 6, 4), 0x2F);
  EXPECT_EQ(TextAt(help, 5, 6, 19), "mit 256 Farben");
  EXPECT_EQ(TextAt(help, 3, 5, 74), std::string(70, ' '));
  EXPECT_EQ(TextAt(help, 6, 5, 74), std::string(70, ' '));
  EXPECT_EQ(TextAt(help, 24),
            "                       Bitte eine beliebige Taste drücken"_cp.str() + std::string(23, ' '));
  EXPECT_EQ(AttrAt(help, 23, 24), 0x74);
  // After the help: the menu and its status line are back, bar unchanged.
  const auto& after = AtKey(2);
  EXPECT_EQ(TextAt(after, 24, 0, 12), "  F1 Hilfe   ");
  EXPECT_EQ(AttrAt(after, 7, 4), 0x71);
  EXPECT_EQ(CellAt(after, 75, 7), CellAt(AtKey(0), 75, 7));
  // The Hercules help (";"): one help line, window 4,2 - 75,6.
  const auto& second = AtKey(5);
  EXPECT_EQ(CellAt(second, 75, 6), MakeCell(0xD9, 0x2E));
  EXPECT_EQ(TextAt(second, 4, 6, 14), "Monochrom");
}

TEST_F(OptionMenuTest, HelpWithoutSeparatorAndTooLongForTheScreen) {
  std::vector<std::string> body{"Lang"};
  for (int k = 1; k <= 30; ++k) body.push_back("Zeile " + std::to_string(k));
  UseMenu(body);
  Keys("<F1>x<Enter>");
  ASSERT_EQ(Menu(), std::nullopt);
  const auto& help = AtKey(1);
  // 31 lines would end the window on row 34: it stops on row 23, showing the
  // 18 help lines that fit.
  EXPECT_EQ(CellAt(help, 4, 23), MakeCell(0xC0, 0x2E));
  EXPECT_EQ(TextAt(help, 4, 6, 12), "Zeile 1");
  EXPECT_EQ(TextAt(help, 21, 6, 13), "Zeile 18");
  EXPECT_EQ(TextAt(help, 22, 5, 74), std::string(70, ' '));
  EXPECT_EQ(TextAt(help, 24, 23, 27), "Bitte");
}

TEST_F(OptionMenuTest, LongNamesAreCutInTheBarButKeptWhole) {
  const std::string name(80, 'N');
  UseMenu({name + "ZZZ", "~"});
  Keys("<Enter>");
  ASSERT_EQ(Menu(), std::nullopt);
  EXPECT_EQ(TextAt(AtKey(0), 4, 7, 72), " " + std::string(65, 'N'));
  EXPECT_EQ(AttrAt(AtKey(0), 73, 4), 0x5F);
  EXPECT_EQ(run.optionName[script::GR], name);
}

// What check-script counts as shown is what these windows draw: a title of
// the frame's figure whole, one character more cut at the right corner, and
// a help line one character longer than fits spilling onto the next row.
TEST_F(OptionMenuTest, TheFiguresOfTheFramesAndTheHelpLinesAreWhatIsDrawn) {
  for (const std::size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    const std::string title = std::string(script::kMenuTitleMax - 1, 'T') + "U" + std::string(extra, 'X');
    const std::string name = std::string(script::kHelpTitleMax - 1, 'N') + "O" + std::string(extra, 'X');
    const std::string help = std::string(script::kHelpLineMax - 1, 'h') + "i" + std::string(extra, 'X');
    UseMenu({name, help, "Zweite", "~"}, title);
    const std::size_t first = backend.shownAtKey.size();
    Keys("<F1>x<Enter>");
    ASSERT_EQ(Menu(), std::nullopt);
    // The menu window's top edge, columns 6 to 73, then its corner.
    EXPECT_EQ(TextAt(AtKey(first), 3, 6, 73), " " + title.substr(0, script::kMenuTitleMax));
    EXPECT_EQ(CellAt(AtKey(first), 74, 3), MakeCell(0xBF, 0x5E));
    // The help window's, columns 5 to 74.
    const auto& shown = AtKey(first + 1);
    EXPECT_EQ(TextAt(shown, 2, 5, 74), " " + name.substr(0, script::kHelpTitleMax));
    EXPECT_EQ(CellAt(shown, 75, 2), MakeCell(0xBF, 0x2E));
    // The first help line from column 6 to the frame; what is left over
    // stands before the second line.
    EXPECT_EQ(TextAt(shown, 4, 6, 74), help.substr(0, script::kHelpLineMax));
    EXPECT_EQ(TextAt(shown, 5, 5, 11), (extra == 0 ? " " : "X") + std::string("Zweite"));
  }
  // The main window the installer opens, columns 1 to 78 of its top edge.
  for (const std::size_t extra : {0, 1}) {
    const std::string title = std::string(script::kTitleFrameMax - 1, 'P') + "Q" + std::string(extra, 'X');
    screen.OpenWindow(0, 0, 79, 23, ui::MainWindowStyle(" " + title + " "));
    EXPECT_EQ(TextAt(page(), 0, 1, 78), " " + title.substr(0, script::kTitleFrameMax)) << extra;
    EXPECT_EQ(CellAt(page(), 79, 0), MakeCell(0xBB, 0x1F));
  }
}

TEST_F(OptionMenuTest, EscapeAsksAndNeinGoesOn) {
  UseMenu(kThree);
  Keys("<Down><Esc><Enter><Enter>");  // NEIN is preselected
  ASSERT_EQ(Menu(), std::nullopt);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(testing::PageShows(AtKey(2), "Wollen Sie wirklich die Installation abbrechen?"));
}

TEST_F(OptionMenuTest, EscapeAndJaCancels) {
  UseMenu(kThree);
  Keys("<Esc><Left><Enter>");
  EXPECT_EQ(Menu(), kExitCancelled);
  EXPECT_EQ(shutdown.endedWith, kExitCancelled);
}

TEST_F(OptionMenuTest, EmptyBodyDrawsNothing) {
  UseMenu({});
  run.optionName[script::GR] = "vorher";
  ui::testing::Scribble(console);
  const console::Page before = page();
  ASSERT_EQ(Menu(), std::nullopt);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(page(), before);
  EXPECT_EQ(run.optionName[script::GR], "vorher");
  EXPECT_EQ(run.shownMenuCount, 0);
  EXPECT_TRUE(backend.shownAtKey.empty());
}

TEST_F(OptionMenuTest, AnAnswerIsGivenAsTheKeysThatChooseIt) {
  // From the highlight down to the answer, round the end where it lies above.
  struct Case {
    int highlighted, answer, downs;
  };
  for (const Case c : {Case{0, 2, 2}, Case{2, 0, 1}, Case{1, 1, 0}}) {
    SCOPED_TRACE(c.highlighted * 10 + c.answer);
    const auto keys = MenuAnswerKeys(c.highlighted, c.answer, 3);
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(c.downs) + 1);
    EXPECT_EQ(keys.back(), console::kEnterKey);
  }
  UseMenu(kThree);
  run.answers.entry[script::GR] = 0;
  ASSERT_EQ(Menu(2), std::nullopt);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(run.optionName[script::GR], "VGA");
  // The menu was drawn and read both keys: DOWN round the end, RETURN.
  ASSERT_EQ(backend.shownAtKey.size(), 2u);
  EXPECT_EQ(AttrAt(AtKey(0), 7, 6), 0x71);
  EXPECT_EQ(AttrAt(AtKey(1), 7, 4), 0x71);
}

TEST_F(OptionMenuTest, BadSectionsEndWithTheScriptMessage) {
  for (const auto& lines : std::vector<std::vector<std::string>>{
           Section("gr:", "T", {"A", "~"}),
           {"GR:", "T", "A", "~"},
       }) {
    run.script = MakeScript(lines);
    backend.shownAtKey.clear();
    Keys("<Enter>");
    EXPECT_EQ(Menu(), kExitError);
    ASSERT_EQ(backend.shownAtKey.size(), 1u);
    EXPECT_TRUE(testing::PageShows(AtKey(0), "Fehlerhafte Installationsdatei"));
  }
}

}  // namespace
}  // namespace fi::dialogs
