/*
 * Checks the arithmetic that turns a boot sector's fields into a disk layout. ParseBpb picks the
 * fields out of the bytes, LayoutOf derives offsets, cluster count and FAT type from them, and
 * FatBytesNeeded starts from that layout. The cases build a boot sector by hand or fill a Bpb
 * directly, its values in the order of the struct's fields.
 */
#include "fat/geometry.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace fi::fat {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The boot sector of a 1.44 MB disk as FORMAT writes it.
Bytes Boot1440() {
  // All bytes start as zero, so the 32-bit sector count at 20h stays 0 and the size comes from the
  // 16-bit field at 13h alone.
  Bytes b(512);
  b[0] = 0xEB;
  b[1] = 0x3C;
  b[2] = 0x90;
  Put16(b, 0x0B, 512);
  b[0x0D] = 1;
  Put16(b, 0x0E, 1);
  b[0x10] = 2;
  Put16(b, 0x11, 224);
  Put16(b, 0x13, 2880);
  b[0x15] = 0xF0;
  Put16(b, 0x16, 9);
  Put16(b, 0x18, 18);
  Put16(b, 0x1A, 2);
  b[510] = 0x55;
  b[511] = 0xAA;
  return b;
}

TEST(FatGeometry, TheStandardFormatsAreFat12DisksOfTheirSize) {
  // Without the count, an empty table would pass the loop below unnoticed.
  ASSERT_EQ(StandardFormats().size(), 9U);
  for (const auto& f : StandardFormats()) {
    SCOPED_TRACE(f.kilobytes);
    EXPECT_EQ(f.Bytes(), std::uint64_t{f.kilobytes} * 1024);
    const auto layout = LayoutOf(f.bpb);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->type, FatType::kFat12);
    EXPECT_EQ(layout->diskBytes, f.Bytes());
  }
  EXPECT_EQ(StandardFormatOfSize(1'474'560)->kilobytes, 1440U);
  EXPECT_EQ(StandardFormatOfSize(1'474'561), nullptr);
  EXPECT_EQ(StandardFormatOfKilobytes(1680)->bpb.sectorsPerTrack, 21);
}

TEST(FatGeometry, LayoutOfA144Disk) {
  const auto bpb = ParseBpb(Boot1440());
  ASSERT_TRUE(bpb);
  const auto l = LayoutOf(*bpb);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->fatOffset, 512U);
  // One reserved sector and two FATs of 9 put the root at sector 19; its 224 entries of 32 bytes
  // fill 14 sectors, so data starts at 33.
  EXPECT_EQ(l->rootOffset, 512U * 19);
  EXPECT_EQ(l->dataOffset, 512U * 33);
  EXPECT_EQ(l->clusterCount, 2847U);
  EXPECT_EQ(l->ClusterOffset(2), l->dataOffset);
  // Numbering starts at 2, so the last of the 2,847 clusters is 2,848.
  EXPECT_TRUE(l->IsDataCluster(2848));
  EXPECT_FALSE(l->IsDataCluster(2849));
  EXPECT_FALSE(l->IsDataCluster(1));
}

TEST(FatGeometry, ARootThatFillsNoWholeSectorRoundsEitherWay) {
  // 224 entries in 2,048-byte sectors are three and a half sectors.
  const Bpb b{2048, 1, 1, 2, 224, 720, 0xF0, 1, 18, 2};
  const auto up = LayoutOf(b, RootSectors::kRoundedUp);
  const auto down = LayoutOf(b, RootSectors::kRoundedDown);
  ASSERT_TRUE(up && down);
  EXPECT_EQ(up->dataOffset, 7U * 2048);
  EXPECT_EQ(up->rootBytes, 224U * 32);
  EXPECT_EQ(down->dataOffset, 6U * 2048);
  EXPECT_EQ(down->rootBytes, 3U * 2048);  // what lies past it is the first cluster
  EXPECT_EQ(down->clusterCount, up->clusterCount + 1);
}

TEST(FatGeometry, TheFatIsNeededOnlyAsFarAsTheClusters) {
  // 65,535 sectors of FAT declared for 4,000 clusters: 6,003 bytes number them.
  Bpb b{512, 1, 1, 1, 16, 0, 0xF8, 0xFFFF, 32, 2};
  b.totalSectors = 1 + 0xFFFF + 1 + 4000;
  const auto l = LayoutOf(b);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->fatBytes, 0xFFFFU * 512);
  EXPECT_EQ(FatBytesNeeded(*l), 6003U);
}

TEST(FatGeometry, FatTypeFollowsTheClusterCount) {
  // 4,084 clusters are a FAT12, 4,085 a FAT16, as DOS counts them.
  Bpb b{512, 1, 1, 2, 512, 0, 0xF8, 16, 32, 2};
  const std::uint32_t fixed = 1 + 2 * 16 + 32;
  b.totalSectors = fixed + 4084;
  EXPECT_EQ(LayoutOf(b)->type, FatType::kFat12);
  b.totalSectors = fixed + 4085;
  EXPECT_EQ(LayoutOf(b)->type, FatType::kFat16);
  b.sectorsPerFat = 256;
  // 256 sectors hold 65,536 entries, enough for these 65,525 clusters and the two reserved ones,
  // so it is the limit of 65,524 clusters that refuses the disk.
  b.totalSectors = 1 + 2 * 256 + 32 + 65525;
  EXPECT_FALSE(LayoutOf(b));
}

}  // namespace
}  // namespace fi::fat
