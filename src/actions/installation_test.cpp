/*
 * Plays one whole installation from A:\SRC into a target that does not exist yet, then checks the
 * files, the panel as it stood behind the closing box, and the blank screen at the end.
 */
#include "actions/installation.hpp"

#include <gtest/gtest.h>

#include "actions/test_support.hpp"
#include "actions/unpack_archive.hpp"

namespace fi::actions {
namespace {

using testing::ActionsTest;
using testing::ReadHostFile;

// Closes each section in the script lines.
const std::string kEnd = "\xF8";

TEST_F(ActionsTest, RunInstallationFromSourceToAFreshTarget) {
  Map('A');
  Map('C');
  testing::WriteHostFile(Folder('A') / "SRC" / "GAME.EXE", "MZ game");
  Start('A');
  ASSERT_EQ(dos().ChangeDirectory("\\SRC"), 0);
  const unpack::IoBuffers buffers = AllocateIoBuffers(dos(), screen);
  // The context holds only a pointer, so buffers must outlive the run, and Start() must come first
  // because it makes a new context.
  context().ioBuffers = &buffers;
  run.script.defaultDirName = "DRACHE";
  run.script.lines = {"DISK:",  "%M A SAVES", "%C A 1 *.EXE", kEnd,   "BATCH:",      "%%CD IN",
                      "GAME^M", "%%CD OUT",   kEnd,           "END:", "Viel Spass!", kEnd};
  run.sourceDrive = 'A';
  run.sourcePath = "\\SRC";
  run.targetDrive = 'C';
  run.targetPath = "\\SPIELE\\VALDORIN\\DRACHE";
  backend.Add(ui::testing::Return());

  RunInstallation(context());

  const auto game = Folder('C') / "SPIELE" / "VALDORIN" / "DRACHE";
  EXPECT_EQ(ReadHostFile(game / "GAME.EXE"), "MZ game");
  EXPECT_TRUE(std::filesystem::is_directory(game / "SAVES"));
  EXPECT_EQ(ReadHostFile(game / "DRACHE.BAT"), "GAME\r\n");
  EXPECT_EQ(ReadHostFile(game.parent_path() / "DRACHE.BAT"), "CD DRACHE\r\nGAME\r\nCD ..\r\n");
  EXPECT_EQ(ReadHostFile(game / "CONFIG.DAT"), "000000\r\n");
  EXPECT_EQ(run.sourcePath, "\\SRC\\");
  EXPECT_EQ(dos().CurrentDrive(), 2);

  // The panel as the closing box found it: blue progress lines on light grey.
  ASSERT_EQ(backend.shownAtKey.size(), 1U);
  EXPECT_TRUE(ShownAtKey(0, "Viel Spass!"));
  const auto& shown = backend.shownAtKey[0];
  // Rows count from 0 and the first line of the panel is row 3. The three target directories take
  // rows 3 to 5, SAVES takes row 6 and the copy row 7.
  EXPECT_EQ(ui::testing::TextAt(shown, 3, 4, 35), "Erzeuge Verzeichnis SPIELE      ");
  EXPECT_EQ(ui::testing::AttrAt(shown, 4, 3), 0x71);
  EXPECT_EQ(ui::testing::TextAt(shown, 6, 4, 23), "Erzeuge Verzeichnis ");
  EXPECT_EQ(ui::testing::TextAt(shown, 7, 4, 24), "Kopiere:    GAME.EXE ");
  EXPECT_EQ(ui::testing::TextAt(shown, 8, 4, 22), "Erzeuge Batch Datei");
  // The closing box covers the rest of this line.
  EXPECT_EQ(ui::testing::TextAt(shown, 9, 4, 25), "Schreibe Konfiguration");

  // Afterwards: the panel closed and the whole screen blank in the DOS colours.
  EXPECT_EQ(screen.SavedScreens(), 0);
  for (const auto cell : console.video().visible()) ASSERT_EQ(cell, console::MakeCell(' ', 0x07));
}

}  // namespace
}  // namespace fi::actions
