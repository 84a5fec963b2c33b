#include "actions/drive_ops.hpp"

#include <gtest/gtest.h>

#include "actions/test_support.hpp"
#include "platform/drive_calls.hpp"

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
  MakeDirectory(context(), "SAVES");
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"Erzeuge Verzeichnis SAVES", "Erzeuge Verzeichnis SAVES"}));
}

TEST_F(DriveOpsTest, MakePathMakesTheMissingLevelsAndEndsInTheDeepest) {
  Map('C');
  std::filesystem::create_directories(Folder('C') / "SPIELE");
  Start('C');
  platform::ChangeDir(dos(), "SPIELE");
  MakePath(context(), "\\SPIELE\\VALDORIN\\GAME");
  EXPECT_TRUE(std::filesystem::is_directory(Folder('C') / "SPIELE" / "VALDORIN" / "GAME"));
  EXPECT_EQ(platform::CurrentDir(dos(), 'C'), "\\SPIELE\\VALDORIN\\GAME");
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"Erzeuge Verzeichnis VALDORIN", "Erzeuge Verzeichnis GAME"}));

  console.ClrScr();
  platform::ChangeDir(dos(), "\\");
  MakePath(context(), "\\SPIELE\\VALDORIN\\GAME");
  EXPECT_TRUE(ScreenLines().empty());
  EXPECT_EQ(platform::CurrentDir(dos(), 'C'), "\\SPIELE\\VALDORIN\\GAME");
}

TEST_F(DriveOpsTest, MakePathOfTheRootStaysAtTheRoot) {
  Map('C');
  std::filesystem::create_directories(Folder('C') / "X");
  Start('C');
  platform::ChangeDir(dos(), "X");
  MakePath(context(), "\\");
  EXPECT_EQ(platform::CurrentDir(dos(), 'C'), "\\");
  EXPECT_TRUE(ScreenLines().empty());
}

}  // namespace
}  // namespace fi::actions
