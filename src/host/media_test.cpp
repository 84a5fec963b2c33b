#include "host/media.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fat/test_support.hpp"

namespace fi::host {
namespace {
namespace fs = std::filesystem;
namespace testing = fat::testing;

TEST(Media, WhatAPathGivenForADriveIs) {
  const auto dir = testing::TestFolder();
  fs::create_directories(dir / "folder");
  testing::MtoolsImage image(dir / "disk.img", 720, {});
  image.Put("A.TXT", testing::Pattern(10, 1));
  testing::WriteBytesTo(dir / "text.txt", testing::Bytes(2000, 'x'));
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "folder", dir / "link");

  struct Case {
    const char* path;
    MediumKind kind;
    std::string why;  // a part of the reason; empty: a medium
  };
  const Case cases[] = {
      {"folder", MediumKind::kFolder, ""},
      {"link", MediumKind::kFolder, ""},
      {"disk.img", MediumKind::kImage, ""},
      {"text.txt", MediumKind::kImage, "not a floppy disk image"},
      {"missing", MediumKind::kMissing, "no such folder or file"},
      {"text.txt/below", MediumKind::kMissing, "no such folder or file"},
      {"fifo", MediumKind::kOther, "neither a folder nor a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(KindOfPath(dir / c.path), c.kind);
    const auto why = WhyNoMedium(dir / c.path);
    if (c.why.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
  // What the drives open for them: a folder reads as one, an image as its
  // files.
  for (const char* path : {"folder", "disk.img"}) {
    const auto medium = OpenMedium(dir / path);
    ASSERT_TRUE(medium->Present().ok()) << path;
    EXPECT_EQ(medium->AsFolder() != nullptr, std::string(path) == "folder");
  }
}

}  // namespace
}  // namespace fi::host
