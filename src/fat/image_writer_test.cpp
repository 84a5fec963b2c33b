/*
 * Builds floppy images from small trees in memory and checks them with tools that share no code
 * with the writer, fsck.fat and mtools, as well as with the reader of this library. File and Dir
 * make the nodes, BuildImage turns a tree into bytes, and the bytes go to a test folder where
 * RunTool and Extract work on them. Other cases look at BuildImage's result alone: its error text,
 * its size and whether it repeats.
 */
#include "fat/image_writer.hpp"

#include <gtest/gtest.h>

#include "fat/test_support.hpp"
#include "fat/volume.hpp"

namespace fi::fat {
namespace {

using testing::Bytes;
using testing::Pattern;
using testing::RunTool;

TreeNode File(std::string name, Bytes data) {
  TreeNode n;
  n.name = std::move(name);
  n.data = std::move(data);
  // Seconds are stored halved, so 10 stands for 20; the year below counts from 1980, so 14 is
  // 1994.
  n.time = (13 << 11) | (45 << 5) | 10;  // 13:45:20
  n.date = (14 << 9) | (6 << 5) | 30;    // 1994-06-30
  return n;
}

TreeNode Dir(std::string name, std::vector<TreeNode> children) {
  // A directory starts as a file without data, which gives it the same time stamp; the writer
  // looks only at its children.
  TreeNode n = File(std::move(name), {});
  n.directory = true;
  n.children = std::move(children);
  return n;
}

// A disk with what a distribution has: files of one byte, of no byte and of
// several clusters, a subfolder with a folder in it, an empty folder.
std::vector<TreeNode> Distribution() {
  return {
      File("INSTALL.CFG", Pattern(300, 1)),
      File("EMPTY.TXT", {}),
      Dir("DATEN", {File("LEVEL1.DAT", Pattern(9000, 2)), Dir("MUSIK", {File("TITEL.MOD", Pattern(1, 3))})}),
      Dir("LEER", {}),
      File("SPIEL.PAK", Pattern(20000, 4)),
  };
}

// mcopy of a DOS path out of the image.
Bytes Extract(const std::filesystem::path& image, const std::string& dosPath) {
  const auto out = image.parent_path() / "extracted";
  // A file left by an earlier call must go first, or a failed mcopy could be hidden by old
  // contents.
  std::filesystem::remove(out);
  const auto r = RunTool("mcopy", {"-n", "-i", image.string(), "::" + dosPath, out.string()});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  return testing::ReadBytesOf(out);
}

TEST(FatImageWriter, EveryStandardFormatPassesFsckAndReadsBackWithMtools) {
  const auto dir = testing::TestFolder();
  for (const auto& format : StandardFormats()) {
    SCOPED_TRACE(format.kilobytes);
    // On 512-byte clusters the tree takes 63: 1 for INSTALL.CFG, 18 and 40 for the two large
    // files, 1 for TITEL.MOD and 1 for each of the three folders. EMPTY.TXT takes none.
    const BuiltImage built = BuildImage(Distribution(), format);
    ASSERT_TRUE(built.error.empty()) << built.error;
    ASSERT_EQ(built.bytes.size(), format.Bytes());
    const auto image = dir / "out.img";
    testing::WriteBytesTo(image, built.bytes);

    // With -n fsck.fat repairs nothing, so exit code 0 speaks for the image as it was written.
    const auto fsck = RunTool("fsck.fat", {"-n", image.string()});
    EXPECT_EQ(fsck.exitCode, 0) << fsck.out;
    const auto mdir = RunTool("mdir", {"-/", "-b", "-i", image.string(), "::"});
    ASSERT_EQ(mdir.exitCode, 0) << mdir.out;
    for (const char* path : {"::/INSTALL.CFG", "::/EMPTY.TXT", "::/DATEN/LEVEL1.DAT",
                             "::/DATEN/MUSIK/TITEL.MOD", "::/SPIEL.PAK"}) {
      EXPECT_NE(mdir.out.find(path), std::string::npos) << path << " not in\n" << mdir.out;
    }
    EXPECT_EQ(Extract(image, "INSTALL.CFG"), Pattern(300, 1));
    EXPECT_EQ(Extract(image, "DATEN/LEVEL1.DAT"), Pattern(9000, 2));
    EXPECT_EQ(Extract(image, "DATEN/MUSIK/TITEL.MOD"), Pattern(1, 3));
    EXPECT_EQ(Extract(image, "SPIEL.PAK"), Pattern(20000, 4));
    EXPECT_EQ(Extract(image, "EMPTY.TXT"), Bytes());

    // Our own reader sees the same disk, with the stamp and the free space.
    MemoryImage source(built.bytes);
    // The source holds only a span over built.bytes, so built has to outlive the reads made
    // through it.
    const auto opened = Volume::Open(source);
    ASSERT_TRUE(opened.volume);
    std::optional<DirEntry> e;
    ASSERT_EQ(testing::FindEntry(*opened.volume, {"DATEN", "LEVEL1.DAT"}, e), Status::kOk);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->date, (14 << 9) | (6 << 5) | 30);
    // The reader counts free entries in the FAT, the writer counts what it handed out; together
    // they must give the whole disk. The mdir figure below is a third count, in bytes.
    EXPECT_EQ(opened.volume->FreeClusters(), opened.volume->layout().clusterCount - built.clustersUsed);
    EXPECT_EQ(std::uint64_t{opened.volume->FreeClusters()} * opened.volume->layout().clusterBytes,
              testing::MdirBytesFree(RunTool("mdir", {"-i", image.string(), "::"}).out));
  }
}

TEST(FatImageWriter, AFolderOfManyEntriesTakesSeveralClusters) {
  // 40 entries and "." and ".." on a disk of 512-byte clusters: three of them.
  std::vector<TreeNode> files;
  files.reserve(40);
  for (int i = 0; i < 40; ++i) files.push_back(File("F" + std::to_string(i) + ".TXT", Pattern(10, i)));
  const BuiltImage built = BuildImage({Dir("VIELE", files)}, *StandardFormatOfKilobytes(1440));
  ASSERT_TRUE(built.error.empty()) << built.error;
  const auto image = testing::TestFolder() / "many.img";
  testing::WriteBytesTo(image, built.bytes);
  EXPECT_EQ(RunTool("fsck.fat", {"-n", image.string()}).exitCode, 0);
  // The last entry is slot 41 of the folder, at byte 1,312 and so in its third cluster; finding it
  // needs the folder's FAT chain to be followed to the end.
  EXPECT_EQ(Extract(image, "VIELE/F39.TXT"), Pattern(10, 39));
  // 42 slots of 32 bytes are 1,344 bytes, hence 3 clusters, and each 10-byte file takes one more.
  EXPECT_EQ(built.clustersUsed, 3U + 40U);
}

TEST(FatImageWriter, RefusesWhatDoesNotFit) {
  const auto& dmf = *StandardFormatOfKilobytes(1680);
  const auto& small = *StandardFormatOfKilobytes(160);
  // 320 sectors less 1 reserved, 2 of FAT and 4 of root leave 313 clusters, or the 160,256 bytes
  // the error text names.
  const std::uint32_t smallClusters = LayoutOf(small.bpb)->clusterCount;
  std::vector<TreeNode> seventeen;
  seventeen.reserve(17);
  // Empty files take no cluster, so the number of root entries is the one limit these can meet.
  for (int i = 0; i < 17; ++i) seventeen.push_back(File("F" + std::to_string(i), {}));
  struct Case {
    const char* what;
    std::vector<TreeNode> tree;
    const StandardFormat& format;
    std::string error;  // empty: fits
  };
  // Cases come in pairs around a limit where they can: the last tree that fits and the first that
  // does not. In the folder case BIG leaves one cluster free, D takes it and E, though empty,
  // needs a 314th. The two bad names pass the size checks and are refused while the directory is
  // being written.
  const std::vector<Case> cases = {
      {"17 root entries on a DMF disk with room for 16", seventeen, dmf, "room for 16"},
      {"16 root entries fill it", std::vector<TreeNode>(seventeen.begin(), seventeen.end() - 1), dmf, ""},
      {"one byte more than the disk", {File("BIG", Bytes(smallClusters * 512 + 1))}, small, "holds 160256"},
      {"exactly the disk", {File("BIG", Bytes(smallClusters * 512))}, small, ""},
      {"a folder's cluster on a full disk",
       {File("BIG", Bytes((smallClusters - 1) * 512)), Dir("D", {}), Dir("E", {})},
       small,
       "holds"},
      {"a name longer than 8.3", {File("TOOLONGNAME.TXT", {})}, small, "no 8.3 name"},
      {"an extension of four", {File("A.TEXT", {})}, small, "no 8.3 name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BuiltImage built = BuildImage(c.tree, c.format);
    if (c.error.empty()) {
      EXPECT_EQ(built.error, "");
      EXPECT_EQ(built.bytes.size(), c.format.Bytes());
    } else {
      EXPECT_NE(built.error.find(c.error), std::string::npos) << built.error;
      // A name is refused only after part of the image exists, yet that part must not reach the
      // caller.
      EXPECT_TRUE(built.bytes.empty());
    }
  }
}

TEST(FatImageWriter, TheSameTreeGivesTheSameImage) {
  const auto& format = *StandardFormatOfKilobytes(720);
  EXPECT_EQ(BuildImage(Distribution(), format).bytes, BuildImage(Distribution(), format).bytes);
  auto changed = Distribution();
  // One flipped bit in INSTALL.CFG is enough: the serial is a checksum over the whole image, taken
  // before the boot sector is written, and each of its steps keeps two differing values apart.
  changed[0].data[5] ^= 1;
  const auto a = BuildImage(Distribution(), format).bytes;
  const auto b = BuildImage(changed, format).bytes;
  // The serial number follows the contents.
  EXPECT_NE(Le32(a, 0x27), Le32(b, 0x27));
}

}  // namespace
}  // namespace fi::fat
