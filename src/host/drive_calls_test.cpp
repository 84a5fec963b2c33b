/*
 * Runs the drive calls against a real HostDos whose drives are folders below a temporary root. A
 * test first maps its letters, then calls Start, which builds the HostDos from the configuration
 * gathered so far; dos() dereferences a null pointer before that. Drive numbers count from 0 for
 * A:, so 'E' starts as 4.
 */
#include "host/drive_calls.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "dos/test_support.hpp"
#include "host/host_dos.hpp"

namespace fi::host {
namespace {

// Drive letter L is the folder <root>/L.
class DriveCallsTest : public ::testing::Test {
 protected:
  ~DriveCallsTest() override {
    // The error_code overload reports a failed removal instead of throwing, which would end the
    // process from inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path Folder(char letter) { return root_ / std::string(1, letter); }
  void Map(char letter) {
    std::filesystem::create_directories(Folder(letter));
    config_.drives.Add(static_cast<std::uint8_t>(letter - 'A'), Folder(letter));
  }
  void Start(char current) {
    config_.currentDrive = static_cast<std::uint8_t>(current - 'A');
    dos_ = std::make_unique<HostDos>(config_);
  }
  HostDos& dos() { return *dos_; }

 private:
  std::filesystem::path root_ = dos::testing::MakeTempFolder("fi_drive_calls_");
  HostDosConfig config_{};
  std::unique_ptr<HostDos> dos_;
};

TEST_F(DriveCallsTest, CountDrivesStopsAtTheFirstGapAndKeepsTheCurrentDrive) {
  for (char letter : {'A', 'B', 'C', 'E'}) Map(letter);
  Start('E');
  // Selecting 2 takes, selecting 3 leaves drive 2 current, and 2 < 3 ends the count at 3. E: lies
  // behind the gap and is not reached, although it was current.
  EXPECT_EQ(CountDrives(dos()), 3);
  EXPECT_EQ(dos().CurrentDrive(), 4);
}

TEST_F(DriveCallsTest, CountDrivesCountsAAndBEvenWhenMissing) {
  Map('C');
  Map('D');
  Start('C');
  EXPECT_EQ(CountDrives(dos()), 4);
}

TEST_F(DriveCallsTest, CurrentDirAtRootNestedAndMissingDrive) {
  Map('C');
  std::filesystem::create_directories(Folder('C') / "GAMES" / "OLD");
  Start('C');
  EXPECT_EQ(CurrentDir(dos(), 'C'), "\\");
  ASSERT_TRUE(ChangeDir(dos(), "\\GAMES\\OLD"));
  EXPECT_EQ(CurrentDir(dos(), 'C'), "\\GAMES\\OLD");
  EXPECT_EQ(CurrentDir(dos(), 'Q'), "\\");
}

TEST_F(DriveCallsTest, SelectDriveIgnoresMissingDrives) {
  Map('A');
  Map('C');
  Start('A');
  SelectDrive(dos(), 'C');
  EXPECT_EQ(dos().CurrentDrive(), 2);
  SelectDrive(dos(), 'D');
  EXPECT_EQ(dos().CurrentDrive(), 2);
}

TEST_F(DriveCallsTest, ChangeDirFailsOnlyForAPathNotFound) {
  Map('C');
  std::filesystem::create_directories(Folder('C') / "SUB");
  Start('C');
  EXPECT_TRUE(ChangeDir(dos(), "SUB"));
  EXPECT_FALSE(ChangeDir(dos(), "NOWHERE"));
  // The failed change must leave the earlier directory in place.
  EXPECT_EQ(CurrentDir(dos(), 'C'), "\\SUB");
}

}  // namespace
}  // namespace fi::host
