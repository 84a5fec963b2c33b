/*
 * Checks the drive count and the making of directories on mapped host folders, by the lines on the
 * screen, the current directory and what is found on the host. A failure has to end the run
 * through the abort box, so that test catches the exit code with EndCode and has a key ready for
 * the box.
 */
#include "actions/drive_ops.hpp"

#include <gtest/gtest.h>

#include "actions/test_support.hpp"
#include "host/drive_calls.hpp"

namespace fi::actions {
namespace {

using testing::ActionsTest;

class DriveOpsTest : public ActionsTest {};

TEST_F(DriveOpsTest, CountDrivesKeepsTheCountInTheRunState) {
  for (char letter : {'A', 'B', 'C', 'E'}) Map(letter);
  Start('E');
  CountDrives(context());
  EXPECT_EQ(run.driveCount, 3);
}

TEST_F(DriveOpsTest, MakeDirectoryReportsWhetherOrNotItWorked) {
  Map('C');
  Start('C');
  MakeDirectory(context(), "SAVES");
  EXPECT_TRUE(std::filesystem::is_directory(Folder('C') / "SAVES"));
  // The second call gets an error from DOS, but the directory is found to be there, so it writes
  // its line again and the run goes on.
  MakeDirectory(context(), "SAVES");
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"Erzeuge Verzeichnis SAVES", "Erzeuge Verzeichnis SAVES"}));
}

TEST_F(DriveOpsTest, MakePathMakesTheMissingLevelsAndEndsInTheDeepest) {
  Map('C');
  std::filesystem::create_directories(Folder('C') / "SPIELE");
  Start('C');
  // Starting inside SPIELE shows that the path is walked from the root and not from the current
  // directory.
  host::ChangeDir(dos(), "SPIELE");
  MakePath(context(), "\\SPIELE\\VALDORIN\\GAME");
  EXPECT_TRUE(std::filesystem::is_directory(Folder('C') / "SPIELE" / "VALDORIN" / "GAME"));
  EXPECT_EQ(host::CurrentDir(dos(), 'C'), "\\SPIELE\\VALDORIN\\GAME");
  // SPIELE was there already and could be entered, so only the two missing levels are reported.
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"Erzeuge Verzeichnis VALDORIN", "Erzeuge Verzeichnis GAME"}));

  console.ClrScr();
  host::ChangeDir(dos(), "\\");
  MakePath(context(), "\\SPIELE\\VALDORIN\\GAME");
  EXPECT_TRUE(ScreenLines().empty());
  EXPECT_EQ(host::CurrentDir(dos(), 'C'), "\\SPIELE\\VALDORIN\\GAME");
}

TEST_F(DriveOpsTest, ADirectoryThatCannotBeMadeEndsTheInstallation) {
  // A file stands where the directory should go: the directory is neither
  // there nor can it be made, for an M line and for a level of the path.
  for (const char* step : {"M line", "path"}) {
    Map('C');
    testing::WriteHostFile(Folder('C') / "VALDORIN", "a file");
    Start('C');
    backend.Add(ui::testing::Return());
    const int code = EndCode([&] {
      if (std::string(step) == "path") {
        MakePath(context(), "\\VALDORIN\\GAME");
      } else {
        MakeDirectory(context(), "VALDORIN");
      }
    });
    EXPECT_EQ(code, kExitError) << step;
    // For the path, the change into VALDORIN fails first and MakeDirectory is then tried on the
    // same name, so both steps end in the same box.
    EXPECT_TRUE(ShownAtKey(0, "Kann Verzeichnis VALDORIN nicht erzeugen!")) << step;
    EXPECT_TRUE(ShownAtKey(0, "Installation wird abgebrochen!")) << step;
    EXPECT_EQ(testing::ReadHostFile(Folder('C') / "VALDORIN"), "a file") << step;
    std::filesystem::remove_all(Folder('C'));
    // The next round looks at box 0 again, so the boxes shown so far must be dropped.
    backend.shownAtKey.clear();
    config_ = {};
  }
}

TEST_F(DriveOpsTest, MakePathOfTheRootStaysAtTheRoot) {
  Map('C');
  std::filesystem::create_directories(Folder('C') / "X");
  Start('C');
  host::ChangeDir(dos(), "X");
  // A bare root has no components, which leaves just the change to the root.
  MakePath(context(), "\\");
  EXPECT_EQ(host::CurrentDir(dos(), 'C'), "\\");
  EXPECT_TRUE(ScreenLines().empty());
}

}  // namespace
}  // namespace fi::actions
