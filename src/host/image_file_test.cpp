/*
 * Checks which host files count as floppy images, and that an image cut short while open reports a
 * read fault. Both tests build real images with mtools in a test folder, then go through
 * ProbeImageFile or FileImage::Open.
 */
#include "host/image_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fat/test_support.hpp"

namespace fi::host {
namespace {

namespace testing = fat::testing;
using fat::DirEntry;
using fat::Status;
using fat::Volume;
using testing::Bytes;

TEST(ImageFile, ProbeSaysWhyAFileIsNoImage) {
  const auto dir = testing::TestFolder();
  std::filesystem::create_directories(dir / "folder");
  testing::MtoolsImage image(dir / "disk.img", 720, {});
  image.Put("A.TXT", testing::Pattern(10, 1));
  testing::WriteBytesTo(dir / "text.txt", Bytes(2000, 'x'));
  testing::WriteBytesTo(dir / "empty.img", {});
  // Nothing ever writes to this FIFO, so a blocking open in the probe would hang the test instead
  // of failing it.
  ASSERT_EQ(mkfifo((dir / "fifo.img").c_str(), 0600), 0);
  ASSERT_EQ(testing::RunTool("zip", {"-qj", (dir / "disk.zip").string(), image.path().string()}).exitCode, 0);
  std::filesystem::create_symlink(image.path(), dir / "link.img");

  struct Case {
    const char* file;
    std::string why;  // a part of the reason; empty: an image
  };
  const std::vector<Case> cases = {
      {"disk.img", ""},
      {"link.img", ""},  // the path given may be a link; only its target is read
      {"missing.img", "No such file"},
      {"folder", "directory"},
      {"fifo.img", "not a regular file"},
      {"text.txt", "shorter than any floppy"},
      {"empty.img", "shorter than any floppy"},
      {"disk.zip", "a ZIP archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Probe p = ProbeImageFile(dir / c.file);
    EXPECT_EQ(p.ok, c.why.empty());
    // Searching for an empty string succeeds at position 0, so for the two image cases the check
    // of p.ok above decides.
    EXPECT_NE(p.why.find(c.why), std::string::npos) << p.why;
  }
}

TEST(ImageFile, AFileThatShrinksFailsItsReads) {
  const auto dir = testing::TestFolder();
  testing::MtoolsImage image(dir / "disk.img", 360, {});
  image.Put("A.BIN", testing::Pattern(3000, 2));
  const auto file = FileImage::Open(image.path());
  ASSERT_TRUE(file);
  const auto opened = Volume::Open(*file);
  ASSERT_TRUE(opened.volume);
  // The cut comes after both opens, so the FileImage still holds the old size. At 8192 bytes the
  // directory entry can still be found, but the 3000 bytes of A.BIN run past the new end.
  std::filesystem::resize_file(image.path(), 8192);
  std::optional<DirEntry> e;
  ASSERT_EQ(testing::FindEntry(*opened.volume, {"A.BIN"}, e), Status::kOk);
  ASSERT_TRUE(e);
  Bytes data(e->size);
  Volume::FileReader reader(*opened.volume, *e);
  EXPECT_EQ(reader.Read(0, data), Status::kReadFault);
}

}  // namespace
}  // namespace fi::host
