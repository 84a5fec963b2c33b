#include "host/drive_map.hpp"

#include <gtest/gtest.h>

#include <map>

#include "dos/test_support.hpp"

namespace fi::host {
namespace {
namespace fs = std::filesystem;

using dos::testing::MakeTempFolder;

TEST(DriveMap, ParseDriveOption) {
  const auto c = ParseDriveOption("c=/tmp/x");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->drive, 2);
  EXPECT_EQ(c->medium, fs::path("/tmp/x"));
  const auto rel = ParseDriveOption("A=disk1");
  ASSERT_TRUE(rel);
  EXPECT_TRUE(rel->medium.is_absolute());
  for (const char* bad : {"", "C", "C=", "CC=/x", "1=/x", "C:/x"}) EXPECT_FALSE(ParseDriveOption(bad)) << bad;
}

TEST(DriveMap, PerUserDriveC) {
  std::map<std::string, std::string> env;
  auto get = [&env](const char* name) -> std::optional<std::string> {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  env = {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}};
  EXPECT_EQ(DefaultDriveC(get), fs::path("/data/floppy-install/C"));
  env = {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative"}};
  EXPECT_EQ(DefaultDriveC(get), fs::path("/home/u/.local/share/floppy-install/C"));
  env = {};
  EXPECT_FALSE(DefaultDriveC(get));
}

TEST(DriveMap, CurrentDriveFollowsTheHostFolder) {
  const auto root = MakeTempFolder("drivemap");
  fs::create_directories(root / "disk1" / "games" / "old");
  fs::create_directories(root / "disk2");
  fs::create_directories(root / "disk1" / "Long Folder Name");
  const auto userC = root / "user" / "C";

  // No options: the host folder is the root of A:, C: the per-user folder.
  auto setup = BuildDefaultDriveConfig({}, root / "disk2", userC);
  EXPECT_EQ(setup.currentDrive, 0);
  EXPECT_EQ(setup.map.drives[0].media, std::vector<fs::path>{fs::weakly_canonical(root / "disk2")});
  EXPECT_EQ(setup.map.drives[2].media, std::vector<fs::path>{userC});
  EXPECT_TRUE(setup.map.drives[2].createOnUse);
  EXPECT_FALSE(fs::exists(userC));  // made on first use, not here
  EXPECT_FALSE(setup.map.Exists(1));

  // A --drive folder that holds the host folder makes its drive current.
  setup = BuildDefaultDriveConfig({{3, root / "disk1"}, {3, root / "disk2"}},
                                  root / "disk1" / "games" / "old", userC);
  EXPECT_EQ(setup.currentDrive, 3);
  EXPECT_EQ(setup.currentDirectories[3], (std::vector<std::string>{"GAMES", "OLD"}));
  EXPECT_EQ(setup.map.drives[3].media.size(), 2u);
  EXPECT_FALSE(setup.map.Exists(0));
  // Not a later disk of a set: only the first is in the drive at start-up.
  setup = BuildDefaultDriveConfig({{0, root / "disk2"}, {0, root / "disk1"}},
                                  root / "disk1" / "games" / "old", userC);
  EXPECT_EQ(setup.currentDrive, 0);
  EXPECT_TRUE(setup.currentDirectories[0].empty());

  // The innermost containing folder wins, C: given by an option stays.
  setup = BuildDefaultDriveConfig({{2, root}, {4, root / "disk1"}}, root / "disk1" / "games", userC);
  EXPECT_EQ(setup.currentDrive, 4);
  EXPECT_EQ(setup.currentDirectories[4], std::vector<std::string>{"GAMES"});
  EXPECT_EQ(setup.map.drives[2].media, std::vector<fs::path>{root});

  // A rest DOS cannot spell does not count; A: is then the host folder.
  setup = BuildDefaultDriveConfig({{4, root / "disk1"}}, root / "disk1" / "Long Folder Name", userC);
  EXPECT_EQ(setup.currentDrive, 0);
  EXPECT_TRUE(setup.currentDirectories[0].empty());
  fs::remove_all(root);
}

}  // namespace
}  // namespace fi::host
