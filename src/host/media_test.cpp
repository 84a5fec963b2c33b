/*
 * Tests how host paths are recognised and opened, using files made on the spot by Mtools, the
 * container writers, zip and 7zz. Each test disk holds one WHO.TXT that names the disk, so reading
 * this file back through a medium proves which image was opened. The fixture stores one disk in
 * three formats; the tests add refused files and a ZIP set around it.
 */
#include "host/media.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fat/test_support.hpp"
#include "fat/writers/container_writers.hpp"

namespace fi::host {
namespace {
namespace fs = std::filesystem;
namespace testing = fat::testing;
namespace writers = fat::writers;
using testing::Bytes;

// A disk of one file, whose contents say which disk it is.
Bytes DiskNamed(const fs::path& dir, const std::string& name) {
  // The image is built in made.img under the given folder whatever the name, so only the returned
  // bytes are the result; callers write them where they need them.
  testing::MtoolsImage image(dir / "made.img", 360, {});
  const std::string text = "I am " + name;
  image.Put("WHO.TXT", Bytes(text.begin(), text.end()));
  return image.Read();
}

std::string WhoIs(Medium& medium) {
  EXPECT_TRUE(medium.Present().ok());
  auto file = medium.Open({"WHO.TXT"}, OpenMode::kRead);
  if (!file.ok()) return "no WHO.TXT";
  std::string text(64, '\0');
  const auto got =
      file.value->ReadAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  return text.substr(0, got.value);
}

void Zip(const fs::path& zip, const fs::path& from, const std::vector<std::string>& names,
         const std::string& method = "-9") {
  std::vector<std::string> args = {"-q", method, zip.string()};
  for (const auto& n : names) args.push_back(n);
  const auto cwd = fs::current_path();
  // zip stores names as they are given, so it runs inside the source folder to keep the folder's
  // path out of the member names. The working directory belongs to the whole process and is put
  // back before the assertion, which could leave the function early.
  fs::current_path(from);
  const auto r = testing::RunTool("zip", args);
  fs::current_path(cwd);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(r.exitCode, 0) << r.out;
}

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TestFolder();
    fs::create_directories(dir_ / "folder");
    fs::create_directories(dir_ / "parts");
    raw_ = DiskNamed(dir_, "raw");
    testing::WriteBytesTo(dir_ / "disk.img", raw_);
    writers::ContainerOptions o;
    o.layout = writers::LayoutOfSize(raw_.size());
    testing::WriteBytesTo(dir_ / "disk.imd", writers::WriteImd(raw_, o));
    // Set after the ImageDisk file is written, so it applies to the Teledisk file alone.
    o.compress = true;
    testing::WriteBytesTo(dir_ / "disk.td0", writers::WriteTd0(raw_, o));
  }
  fs::path dir_;
  Bytes raw_;
};

TEST_F(MediaTest, WhatAPathGivenForADriveIs) {
  testing::WriteBytesTo(dir_ / "text.txt", Bytes(2000, 'x'));
  // 1,474,560 bytes are 2880 sectors of 512, the size of a real 1.44 MB disk. These two files must
  // therefore be refused for what they hold, not for their size.
  testing::WriteBytesTo(dir_ / "zeros.img", Bytes(1'474'560, 0));
  testing::WriteBytesTo(dir_ / "random.img", testing::Pattern(1'474'560, 9));
  Bytes hfe(4096, 0);
  // The signature at the start is enough to have the format named; the rest of the file stays
  // zero.
  std::copy_n("HXCPICFE", 8, hfe.begin());
  testing::WriteBytesTo(dir_ / "disk.hfe", hfe);
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // A link is judged by what it names, so the table expects a folder for it.
  fs::create_symlink(dir_ / "folder", dir_ / "link");
  testing::WriteBytesTo(dir_ / "parts" / "readme.txt", Bytes(100, 'r'));
  // 5,000,000 bytes are more than the 2,949,120 of a 2.88 MB disk, so the member is refused by
  // size.
  testing::WriteBytesTo(dir_ / "parts" / "big.img", Bytes(5'000'000, 0));
  Zip(dir_ / "none.zip", dir_ / "parts", {"readme.txt"});
  Zip(dir_ / "toobig.zip", dir_ / "parts", {"big.img"});
  Zip(dir_ / "one.zip", dir_, {"disk.img"});
  ASSERT_EQ(testing::RunTool("7zz", {"a", "-bd", (dir_ / "disk.7z").string(), (dir_ / "disk.img").string()})
                .exitCode,
            0);

  // kind and why are separate answers: a text file is of kind kFile like an image, and only the
  // reason tells them apart.
  struct Case {
    const char* path;
    MediumKind kind;
    std::string why;  // a part of the reason; empty: a medium
  };
  const Case cases[] = {
      {"folder", MediumKind::kFolder, ""},
      {"link", MediumKind::kFolder, ""},
      {"disk.img", MediumKind::kFile, ""},
      {"disk.imd", MediumKind::kFile, ""},
      {"disk.td0", MediumKind::kFile, ""},
      {"one.zip", MediumKind::kFile, ""},
      {"text.txt", MediumKind::kFile, "not a floppy disk image"},
      {"zeros.img", MediumKind::kFile, "neither a FAT boot sector nor a FAT"},
      {"random.img", MediumKind::kFile, "neither a FAT boot sector nor a FAT"},
      {"disk.hfe", MediumKind::kFile, "HFE"},
      {"disk.7z", MediumKind::kFile, "7z archive"},
      {"none.zip", MediumKind::kFile, "holds no floppy disk image"},
      {"toobig.zip", MediumKind::kFile, "larger than any floppy"},
      {"missing", MediumKind::kMissing, "no such folder or file"},
      {"text.txt/below", MediumKind::kMissing, "no such folder or file"},
      {"fifo", MediumKind::kOther, "neither a folder, a file nor a floppy drive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(KindOfPath(dir_ / c.path), c.kind);
    const auto why = WhyNoMedium(dir_ / c.path);
    if (c.why.empty()) {
      EXPECT_EQ(why, "");
      // For a usable path IsDiskFile must be true for the files and false for the folder and the
      // link to it.
      EXPECT_EQ(IsDiskFile(dir_ / c.path), c.kind == MediumKind::kFile);
    } else {
      // Only a part of the reason is compared, so the rest of the wording may change; the whole
      // text is printed on a failure.
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
  // Every kind of image reads as the disk it holds.
  for (const char* path : {"disk.img", "disk.imd", "disk.td0", "one.zip"}) {
    SCOPED_TRACE(path);
    const auto media = OpenMedia(dir_ / path);
    ASSERT_EQ(media.size(), 1U);
    EXPECT_EQ(WhoIs(*media[0].medium), "I am raw");
  }
  // A non-null AsFolder shows that a folder medium was made, not an image medium.
  EXPECT_NE(OpenMedium(dir_ / "folder")->AsFolder(), nullptr);
  EXPECT_FALSE(IsDiskFile(dir_ / "folder"));
}

TEST_F(MediaTest, AZipOfASetGivesItsImagesInNaturalOrderAndPassesOverTheRest) {
  // Named so that byte order would put them wrong: "Disk 10" before "Disk 2".
  const std::vector<std::string> names = {"Disk 2 of 10.img", "Disk 10 of 10.imd", "disk 1 of 10.td0"};
  // The three members use three formats, raw, ImageDisk and Teledisk, so the set also shows that
  // formats can be mixed in one ZIP.
  testing::WriteBytesTo(dir_ / "parts" / names[0], DiskNamed(dir_, "two"));
  writers::ContainerOptions o;
  o.layout = writers::LayoutOfSize(raw_.size());
  testing::WriteBytesTo(dir_ / "parts" / names[1], writers::WriteImd(DiskNamed(dir_, "ten"), o));
  testing::WriteBytesTo(dir_ / "parts" / names[2], writers::WriteTd0(DiskNamed(dir_, "one"), o));
  testing::WriteBytesTo(dir_ / "parts" / "README.TXT", Bytes(300, 'r'));
  fs::create_directories(dir_ / "parts" / "extras");
  testing::WriteBytesTo(dir_ / "parts" / "extras" / "cover.jpg", testing::Pattern(5000, 1));
  // -9 compresses the members and -0 stores them as they are. The stored round has to be the last,
  // because the damage done below needs plain image bytes in set.zip.
  for (const char* method : {"-9", "-0"}) {
    SCOPED_TRACE(method);
    // zip adds to an archive that already exists, so the one from the round before has to go.
    fs::remove(dir_ / "set.zip");
    Zip(dir_ / "set.zip", dir_ / "parts", {names[0], names[1], names[2], "README.TXT", "extras"}, method);
    EXPECT_EQ(WhyNoMedium(dir_ / "set.zip"), "");
    const auto media = OpenMedia(dir_ / "set.zip");
    ASSERT_EQ(media.size(), 3U);
    // The numbers order the set as 1, 2, 10, and the lower-case "disk" makes no difference. By
    // bytes it would be "Disk 10", "Disk 2", "disk 1".
    EXPECT_EQ(WhoIs(*media[0].medium), "I am one");
    EXPECT_EQ(WhoIs(*media[1].medium), "I am two");
    EXPECT_EQ(WhoIs(*media[2].medium), "I am ten");
    EXPECT_EQ(media[1].label, (dir_ / "set.zip").string() + ":Disk 2 of 10.img");
    EXPECT_EQ(media[1].member, "Disk 2 of 10.img");
    // Nothing of it was written to the host.
    EXPECT_FALSE(fs::exists(dir_ / "Disk 2 of 10.img"));
  }
  // An image member that is damaged is named (the ZIP stored them: its
  // bytes are the image's).
  Bytes zip = testing::ReadBytesOf(dir_ / "set.zip");
  const std::string who = "I am two";
  // Finds the text of WHO.TXT inside the stored raw image. Flipping bit 0x20 turns its "I" (0x49)
  // into "i" (0x69): the ZIP's structure and the disk's FAT stay intact, and only the checksum can
  // tell.
  const auto at = std::search(zip.begin(), zip.end(), who.begin(), who.end());
  ASSERT_NE(at, zip.end());
  *at ^= 0x20;
  testing::WriteBytesTo(dir_ / "bad.zip", zip);
  const auto why = WhyNoMedium(dir_ / "bad.zip");
  EXPECT_NE(why.find("the CRC-32 of Disk 2 of 10.img does not match"), std::string::npos) << why;
}

}  // namespace
}  // namespace fi::host
