#include "dialogs/path_dialog.hpp"

#include <gtest/gtest.h>

#include "dialogs/test_support.hpp"

namespace fi::dialogs {
namespace {

using namespace fi::literals;
using console::MakeCell;
using testing::DialogTest;
using testing::MakeScript;
using testing::PageShows;
using ui::testing::AttrAt;
using ui::testing::CellAt;
using ui::testing::TextAt;

class PathDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    run.script = MakeScript({"DFREE:", "A 1000", "°"});
    run.sourceDrive = 'A';
    run.sourcePath = "\\";
    run.targetDrive = 'C';
    run.targetPath = "\\SPIEL";
  }
  void Open(const std::string& drives = "ACDE") {
    MapDrives(drives);
    dos().freeBytes = 1 << 20;
  }
  std::optional<int> Dialog() {
    return Run([&] { PathDialog(context()); });
  }
  static std::string Status(const console::Page& shown) { return TextAt(shown, 24); }
};

TEST_F(PathDialogTest, LayoutOfTheFirstField) {
  Open();
  testing::fs::create_directories(Folder('C') / "SPIELE" / "VALDORIN");
  Keys("<Enter>");
  ASSERT_EQ(Dialog(), std::nullopt);
  // The first opening proposed the target below the VALDORIN it found.
  EXPECT_EQ(run.targetPath, "\\SPIELE\\VALDORIN\\SPIEL");
  EXPECT_FALSE(run.firstPathDialog);
  const auto& shown = AtKey(0);
  EXPECT_EQ(CellAt(shown, 5, 3), MakeCell(0xDA, 0x7E));
  EXPECT_EQ(CellAt(shown, 74, 13), MakeCell(0xD9, 0x7E));
  EXPECT_TRUE(TextAt(shown, 3).find(" Einstellung der Installationspfade ") != std::string::npos);
  // Labels at interior column 2 on the even rows; the current one white.
  EXPECT_EQ(TextAt(shown, 5, 7, 19), "Quellaufwerk:");
  EXPECT_EQ(AttrAt(shown, 7, 5), 0x7F);
  EXPECT_EQ(TextAt(shown, 7, 7, 16), "Quellpfad:");
  EXPECT_EQ(AttrAt(shown, 7, 7), 0x70);
  EXPECT_EQ(TextAt(shown, 9, 7, 19), "Ziellaufwerk:");
  EXPECT_EQ(TextAt(shown, 11, 7, 15), "Zielpfad:");
  // Drive rows from interior column 16: A-E for the source, C-E for the target.
  EXPECT_EQ(TextAt(shown, 5, 21, 39), " A   B   C   D   E ");
  EXPECT_EQ(AttrAt(shown, 22, 5), 0x1F);
  EXPECT_EQ(AttrAt(shown, 26, 5), 0x70);
  EXPECT_EQ(AttrAt(shown, 25, 5), 0x70);
  EXPECT_EQ(TextAt(shown, 9, 21, 31), " C   D   E ");
  EXPECT_EQ(AttrAt(shown, 22, 9), 0x1F);
  EXPECT_EQ(TextAt(shown, 9, 32, 40), std::string(9, ' '));
  // Path fields: 52 white-on-blue cells.
  EXPECT_EQ(TextAt(shown, 7, 21, 72), "\\" + std::string(51, ' '));
  EXPECT_EQ(TextAt(shown, 11, 21, 72), "\\SPIELE\\VALDORIN\\SPIEL" + std::string(30, ' '));
  for (int column = 21; column <= 72; ++column) EXPECT_EQ(AttrAt(shown, column, 11), 0x1F);
  EXPECT_EQ(AttrAt(shown, 73, 11), 0x7F);
  std::string status = " TAB nächstes Feld  A-E Quellaufwerk wechseln  RETURN Eingabeende  ESC Abbruch"_cp;
  status.resize(80, ' ');
  EXPECT_EQ(Status(shown), status);
  EXPECT_EQ(screen.SavedScreens(), 0);
  // RETURN validated: the source drive is current.
  EXPECT_EQ(dos().CurrentDrive(), 0);
}

TEST_F(PathDialogTest, TabCyclesTheFields) {
  Open();
  run.firstPathDialog = false;
  Keys("<Tab><Tab><Tab><Tab><Enter>");
  ASSERT_EQ(Dialog(), std::nullopt);
  EXPECT_EQ(TextAt(AtKey(1), 24, 0, 40), " TAB nächstes Feld  Quellpfad editieren  "_cp.str());
  EXPECT_EQ(AttrAt(AtKey(1), 7, 7), 0x7F);
  EXPECT_EQ(AttrAt(AtKey(1), 7, 5), 0x70);
  EXPECT_EQ(TextAt(AtKey(2), 24, 0, 44), " TAB nächstes Feld  C-E Ziellaufwerk wechseln"_cp.str());
  EXPECT_EQ(TextAt(AtKey(3), 24, 0, 39), " TAB nächstes Feld  Zielpfad editieren  "_cp.str());
  // In a path field the cursor stands behind the path.
  EXPECT_EQ(backend.cursorAtKey[3].column, 21 + 6);
  EXPECT_EQ(backend.cursorAtKey[3].row, 11);
  EXPECT_EQ(AttrAt(AtKey(4), 7, 5), 0x7F);  // round to the first field
  EXPECT_EQ(run.targetPath, "\\SPIEL");     // no second search
}

TEST_F(PathDialogTest, EditingAPath) {
  struct Case {
    const char* keys;
    const char* path;
  };
  const Case cases[] = {
      {"\\spiele\\neu", "\\SPIEL\\SPIELE\\NEU"},                        // upper case, at the cursor
      {"\\a:*b", "\\SPIEL\\AB"},                                        // no colon, no asterisk
      {" \\NEU", "\\NEU"},                                              // the blank empties the field
      {"<Home><Del>X<End><Bksp><Left><Left>Q", "XSPQIE"},               // "\SPIEL" edited
      {"<Left><Left><Left><Left><Left><Left><Left><Bksp>", "\\SPIEL"},  // nothing before the cursor
      {"<End><Del><Right>1", "\\SPIEL1"},                               // nothing behind it
      {"<Home><Right>-_.9", "\\-_.9SPIEL"},
      {"<Up><F1>", "\\SPIEL"},  // other keys do nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Open();
    run.firstPathDialog = false;
    run.targetPath = "\\SPIEL";
    backend.shownAtKey.clear();
    Keys(std::string("<Tab><Tab><Tab>") + c.keys + "<Tab>");
    EXPECT_EQ(Dialog(), kExitKeysExhausted);
    EXPECT_EQ(run.targetPath, c.path);
  }
}

TEST_F(PathDialogTest, AnswersAreTypedIntoTheFields) {
  struct Case {
    std::optional<script::DrivePath> source, target;
    char sourceDrive;
    std::string sourcePath;
    char targetDrive;
    std::string targetPath;
  };
  const Case cases[] = {
      {script::DrivePath{'D', "\\DISK1"}, script::DrivePath{'E', "\\SPIELE\\NEBEL"}, 'D', "\\DISK1", 'E',
       "\\SPIELE\\NEBEL"},
      {std::nullopt, script::DrivePath{'C', "\\NEBEL"}, 'A', "\\", 'C', "\\NEBEL"},
      {script::DrivePath{'A', "\\DISK1"}, std::nullopt, 'A', "\\DISK1", 'C', "\\VALDORIN\\SPIEL"},
  };
  for (const auto& c : cases) {
    Open();
    testing::fs::create_directories(Folder('A') / "DISK1");
    testing::fs::create_directories(Folder('D') / "DISK1");
    run = script::RunState{};
    run.script = MakeScript({"DFREE:", "A 1000", "°"});
    run.driveCount = host::CountDrives(dos());
    run.targetPath = "\\SPIEL";
    run.answers.source = c.source;
    run.answers.target = c.target;
    backend.shownAtKey.clear();
    const std::size_t keys = PathAnswerKeys(run).size();
    ASSERT_EQ(Dialog(), std::nullopt);
    EXPECT_EQ(run.sourceDrive, c.sourceDrive);
    EXPECT_EQ(run.sourcePath, c.sourcePath);
    EXPECT_EQ(run.targetDrive, c.targetDrive);
    EXPECT_EQ(run.targetPath, c.targetPath);
    // Every answer key was read with the dialog on the screen.
    EXPECT_EQ(backend.shownAtKey.size(), keys);
  }
}

TEST_F(PathDialogTest, FullPathsTakeNoMore) {
  Open();
  run.firstPathDialog = false;
  run.targetPath = "\\" + std::string(254, 'A');
  Keys("<Tab><Tab><Tab>B<Tab>");
  EXPECT_EQ(Dialog(), kExitKeysExhausted);
  EXPECT_EQ(run.targetPath, "\\" + std::string(254, 'A'));
  // Not being edited, the field shows the path's last 51 characters.
  EXPECT_EQ(TextAt(AtKey(0), 11, 21, 72), std::string(51, 'A') + " ");
}

TEST_F(PathDialogTest, LongPathViewFollowsTheCursor) {
  Open();
  run.firstPathDialog = false;
  std::string path;
  for (char c = 'A'; c <= 'Z'; ++c) path += std::string("\\") + c + c;  // 78 characters
  run.targetPath = path;
  Keys("<Tab><Tab><Tab><Home>x");
  EXPECT_EQ(Dialog(), kExitKeysExhausted);
  // Entering the field: the view starts at the second character.
  EXPECT_EQ(TextAt(AtKey(3), 11, 21, 72), path.substr(1, 51) + " ");
  // Home moved the cursor to the first cell; the view goes back by one.
  EXPECT_EQ(TextAt(AtKey(4), 11, 21, 72), path.substr(0, 51) + " ");
  EXPECT_EQ(backend.cursorAtKey[4].column, 21);
}

TEST_F(PathDialogTest, DriveFields) {
  Open("ACDEFGHIJKLMN");
  run.firstPathDialog = false;
  run.sourcePath = "\\ALT";
  testing::fs::create_directories(Folder('D') / "VALDORIN");
  // Left arrives as 0 and 4Bh, the code of K: the 0 does nothing, the K
  // selects drive K:. Then m, a drive beyond the twelve drawn.
  Keys("<Left>m<Tab><Tab>cd");
  EXPECT_EQ(Dialog(), kExitKeysExhausted);
  EXPECT_EQ(TextAt(AtKey(1), 5, 61, 63), " K ");
  EXPECT_EQ(AttrAt(AtKey(1), 62, 5), 0x1F);
  EXPECT_EQ(TextAt(AtKey(2), 5, 21, 67), " A   B   C   D   E   F   G   H   I   J   K   L ");
  EXPECT_EQ(TextAt(AtKey(2), 5, 68, 72), "     ");
  EXPECT_EQ(std::string(TextAt(AtKey(0), 24).substr(20, 3)), "A-N");
  EXPECT_EQ(run.sourceDrive, 'M');
  EXPECT_EQ(run.sourcePath, "\\");
  // The current target letter leaves the path; another drive is searched.
  EXPECT_EQ(run.targetDrive, 'D');
  EXPECT_EQ(run.targetPath, "\\VALDORIN\\SPIEL");
}

TEST_F(PathDialogTest, TypingTheCurrentOrAMissingDriveChangesNothing) {
  Open();
  run.firstPathDialog = false;
  run.sourcePath = "\\ALT";
  Keys("aF<Tab><Tab>cfba");
  EXPECT_EQ(Dialog(), kExitKeysExhausted);
  EXPECT_EQ(run.sourceDrive, 'A');
  EXPECT_EQ(run.sourcePath, "\\ALT");
  EXPECT_EQ(run.targetDrive, 'C');
  EXPECT_EQ(run.targetPath, "\\SPIEL");
}

TEST_F(PathDialogTest, OnlyTwoFloppies) {
  Open("A");
  run.firstPathDialog = false;
  Keys("<Tab><Tab>cb");
  EXPECT_EQ(Dialog(), kExitKeysExhausted);
  EXPECT_EQ(run.targetDrive, 'C');
  EXPECT_EQ(TextAt(AtKey(2), 9, 21, 31), std::string(11, ' '));
  EXPECT_EQ(std::string(TextAt(AtKey(2), 24).substr(20, 3)), "C-B");
}

TEST_F(PathDialogTest, ValidationMessagesInOrder) {
  struct Case {
    const char* source;
    const char* target;
    const char* dfree;
    std::string message;
  };
  const Case cases[] = {
      {"SPIELE", "\\", "A 0", "Quellpfad nicht gültig!"_cp},
      {"\\A\\", "X", "A 0", "Quellpfad nicht gültig!"_cp},
      {"\\", "\\SPIEL\\", "A 0", "Zielpfad nicht gültig!"_cp},
      {"\\", "\\A\\\\B", "A 0", "Zielpfad nicht gültig!"_cp},
      {"\\NICHTDA", "\\SPIEL.TOOLONG", "A 0", "Zielpfad nicht gültig!"_cp},
      {"\\NICHTDA", "\\SPIEL", "A 0", "Quellpfad exitstiert nicht"},
      {"\\", "\\SPIEL", "A 2147483647", "Nicht genügent freier Speicherplatz"_cp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Open();
    run.firstPathDialog = false;
    run.sourcePath = c.source;
    run.targetPath = c.target;
    run.script = MakeScript({"DFREE:", c.dfree, "°"});
    backend.shownAtKey.clear();
    Keys("<Enter><Enter>");
    EXPECT_EQ(Dialog(), kExitKeysExhausted);
    ASSERT_EQ(backend.shownAtKey.size(), 3u);
    EXPECT_TRUE(PageShows(AtKey(1), c.message));
    // Back in the dialog, the same field, the values as they were.
    EXPECT_EQ(AttrAt(AtKey(2), 7, 5), 0x7F);
    EXPECT_EQ(run.sourcePath, c.source);
    EXPECT_EQ(run.targetPath, c.target);
  }
}

TEST_F(PathDialogTest, SourceOnAMissingDriveIsNotFound) {
  // B: always counts but has no folder here: its path is looked for on B:,
  // not on the drive that stayed current.
  Open();
  run.firstPathDialog = false;
  run.sourceDrive = 'B';
  Keys("<Enter><Enter>");
  EXPECT_EQ(Dialog(), kExitKeysExhausted);
  EXPECT_TRUE(PageShows(AtKey(1), "Quellpfad exitstiert nicht"));
}

TEST_F(PathDialogTest, EscapeAnywhere) {
  Open();
  run.firstPathDialog = false;
  testing::fs::create_directories(Folder('A') / "X");
  Keys("<Esc><Enter><Tab>x<Esc><Enter><Tab><Enter>");  // NEIN twice, then RETURN
  ASSERT_EQ(Dialog(), std::nullopt);
  EXPECT_TRUE(PageShows(AtKey(1), "Wollen Sie wirklich die Installation abbrechen?"));
  EXPECT_TRUE(PageShows(AtKey(5), "Wollen Sie wirklich die Installation abbrechen?"));
  EXPECT_EQ(run.sourcePath, "\\X");

  Keys("<Tab><Esc><Left><Enter>");
  EXPECT_EQ(Dialog(), kExitCancelled);
}

}  // namespace
}  // namespace fi::dialogs
