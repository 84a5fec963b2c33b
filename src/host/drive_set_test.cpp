#include "host/drive_set.hpp"

#include <gtest/gtest.h>

#include "dos/test_support.hpp"
#include "host/media.hpp"

namespace fi::host {
namespace {
namespace fs = std::filesystem;

TEST(DriveSet, WhichDiskACharacterNames) {
  struct Case {
    char disk;
    std::size_t setSize;
    std::optional<std::size_t> named;
  };
  const Case cases[] = {
      {'1', 1, 0},
      {'1', 3, 0},
      {'3', 3, 2},
      {'4', 3, std::nullopt},
      {'9', 9, 8},
      {'0', 3, std::nullopt},
      {'A', 3, std::nullopt},
      {' ', 3, std::nullopt},
      {'1', 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DiskOfCharacter(c.disk, c.setSize), c.named) << c.disk << " of " << c.setSize;
}

TEST(DriveSet, TheUserGoesThroughThePile) {
  // What is in the drive after each event, for a set of three.
  struct Step {
    char askedFor;  // 0: the drive had no disk and the user said retry
    std::size_t inDrive;
  };
  const Step steps[] = {{'2', 1}, {'x', 1}, {0, 2}, {0, 0}, {'3', 2}, {'7', 2}, {'1', 0}, {0, 1}};
  const auto root = dos::testing::MakeTempFolder("driveset");
  DriveSet set;
  for (const char* name : {"d1", "d2", "d3"}) {
    dos::testing::WriteHostFile(root / name / (std::string(name) + ".txt"), name);
    set.Add(OpenMedium(root / name), name);
  }
  EXPECT_EQ(set.inserted(), 0u);
  for (const auto& step : steps) {
    if (step.askedFor != 0) {
      set.AskedFor(step.askedFor);
    } else {
      set.InsertNext();
    }
    ASSERT_EQ(set.inserted(), step.inDrive) << step.askedFor;
    // The disk in the drive is that disk, not another one's listing.
    ASSERT_TRUE(set.InDrive().Present().ok());
    const auto listed = set.InDrive().List({});
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value.size(), 1u);
    EXPECT_EQ(listed.value[0].name, "D" + std::to_string(step.inDrive + 1) + ".TXT");
    EXPECT_EQ(set.Label(set.inserted()), "d" + std::to_string(step.inDrive + 1));
  }
}

}  // namespace
}  // namespace fi::host
