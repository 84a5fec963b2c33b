#include "actions/drive_ops.hpp"

#include <gtest/gtest.h>

#include "actions/test_support.hpp"

namespace fi::actions {
namespace {

using testing::ActionsTest;

class DriveOpsTest : public ActionsTest {};

TEST_F(DriveOpsTest, CountDrivesStopsAtTheFirstGapAndKeepsTheCurrentDrive) {
  for (char letter : {'A', 'B', 'C', 'E'}) Map(letter);
  Start('E');
  EXPECT_EQ(CountDrives(dos()), 3);
  EXPECT_EQ(dos().CurrentDrive(), 4);
  CountDrives(context());
  EXPECT_EQ(run.driveCount, 3);
}

TEST_F(DriveOpsTest, CountDrivesCountsAAndBEvenWhenMissing) {
  Map('C');
  Map('D');
  Start('C');
  EXPECT_EQ(CountDrives(dos()), 4);
}

TEST_F(DriveOpsTest, CurrentDirAtRootNestedAndMissingDrive) {
  Map('C');
  std::filesystem::create_directories(Folder('C') / "GAMES" / "OLD");
  Start('C');
  EXPECT_EQ(CurrentDir(dos(), 'C'), "\\");
  ASSERT_TRUE(ChangeDir(dos(), "\\GAMES\\OLD"));
  EXPECT_EQ(CurrentDir(dos(), 'C'), "\\GAMES\\OLD");
  EXPECT_EQ(CurrentDir(dos(), 'Q'), "\\");
}

TEST_F(DriveOpsTest, SelectDriveIgnoresMissingDrives) {
  Map('A');
  Map('C');
  Start('A');
  SelectDrive(dos(), 'C');
  EXPECT_EQ(dos().CurrentDrive(), 2);
  SelectDrive(dos(), 'D');
  EXPECT_EQ(dos().CurrentDrive(), 2);
}

TEST_F(DriveOpsTest, ChangeDirFailsOnlyForAPathNotFound) {
  Map('C');
  std::filesystem::create_directories(Folder('C') / "SUB");
  Start('C');
  EXPECT_TRUE(ChangeDir(dos(), "SUB"));
  EXPECT_FALSE(ChangeDir(dos(), "NOWHERE"));
  EXPECT_EQ(CurrentDir(dos(), 'C'), "\\SUB");
}

TEST_F(DriveOpsTest, MakeDirectoryReportsWhetherOrNotItWorked) {
  Map('C');
  Start('C');
  MakeDirectory(context(), "SAVES");
  EXPECT_TRUE(std::filesystem::is_directory(Folder('C') / "SAVES"));
  MakeDirectory(context(), "SAVES");
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"Erzeuge Verzeichnis SAVES", "Erzeuge Verzeichnis SAVES"}));
}

TEST_F(DriveOpsTest, MakePathMakesTheMissingLevelsAndEndsInTheDeepest) {
  Map('C');
  std::filesystem::create_directories(Folder('C') / "SPIELE");
  Start('C');
  ChangeDir(dos(), "SPIELE");
  MakePath(context(), "\\SPIELE\\VALDORIN\\GAME");
  EXPECT_TRUE(std::filesystem::is_directory(Folder('C') / "SPIELE" / "VALDORIN" / "GAME"));
  EXPECT_EQ(CurrentDir(dos(), 'C'), "\\SPIELE\\VALDORIN\\GAME");
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"Erzeuge Verzeichnis VALDORIN", "Erzeuge Verzeichnis GAME"}));

  console.ClrScr();
  ChangeDir(dos(), "\\");
  MakePath(context(), "\\SPIELE\\VALDORIN\\GAME");
  EXPECT_TRUE(ScreenLines().empty());
  EXPECT_EQ(CurrentDir(dos(), 'C'), "\\SPIELE\\VALDORIN\\GAME");
}

TEST_F(DriveOpsTest, MakePathOfTheRootStaysAtTheRoot) {
  Map('C');
  std::filesystem::create_directories(Folder('C') / "X");
  Start('C');
  ChangeDir(dos(), "X");
  MakePath(context(), "\\");
  EXPECT_EQ(CurrentDir(dos(), 'C'), "\\");
  EXPECT_TRUE(ScreenLines().empty());
}

}  // namespace
}  // namespace fi::actions
