#include "fat/geometry.hpp"

#include <gtest/gtest.h>

#include <functional>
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

TEST(FatGeometry, RecognisesByTheBpbThenByTheSize) {
  const std::uint64_t size1440 = 1'474'560;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
    std::uint64_t size;
    std::optional<NotAnImage> why;  // nullopt: recognised
    bool fromBpb;
  };
  const std::vector<Case> cases = {
      {"a 1.44 MB disk", [](Bytes&) {}, size1440, std::nullopt, true},
      {"a BPB on a file of no standard size", [](Bytes&) {}, 1'500'000, std::nullopt, true},
      {"a truncated image: data past the end", [](Bytes&) {}, 20'000, std::nullopt, true},
      {"no BPB, standard size", [](Bytes& b) { std::fill(b.begin(), b.end(), 0); }, 368'640, std::nullopt,
       false},
      {"sector size 0", [](Bytes& b) { Put16(b, 0x0B, 0); }, size1440, std::nullopt, false},
      {"sector size not a power of two", [](Bytes& b) { Put16(b, 0x0B, 768); }, size1440, std::nullopt,
       false},
      {"3 sectors per cluster", [](Bytes& b) { b[0x0D] = 3; }, size1440, std::nullopt, false},
      {"no FAT", [](Bytes& b) { b[0x10] = 0; }, size1440, std::nullopt, false},
      {"no root entries", [](Bytes& b) { Put16(b, 0x11, 0); }, size1440, std::nullopt, false},
      {"an unknown media byte", [](Bytes& b) { b[0x15] = 0x12; }, size1440, std::nullopt, false},
      {"a FAT too short for the clusters", [](Bytes& b) { Put16(b, 0x16, 1); }, size1440, std::nullopt,
       false},
      {"no data clusters", [](Bytes& b) { Put16(b, 0x13, 20); }, size1440, std::nullopt, false},
      {"FATs and root past the end of a 160 KB file", [](Bytes& b) { Put16(b, 0x0E, 400); }, 163'840,
       std::nullopt, false},
      {"FATs and root past the end", [](Bytes&) {}, 10'000, NotAnImage::kTruncated, false},
      {"no BPB, no standard size", [](Bytes& b) { std::fill(b.begin(), b.end(), 0); }, 1'000'000,
       NotAnImage::kNoFat, false},
      {"shorter than any floppy", [](Bytes& b) { b.resize(100, 0); }, 100, NotAnImage::kTooShort, false},
      {"a ZIP archive", [](Bytes& b) { b = {'P', 'K', 3, 4, 20, 0}; }, size1440, NotAnImage::kZipArchive,
       false},
      {"gzip",
       [](Bytes& b) {
         b = {0x1F, 0x8B, 8, 0};
       },
       size1440, NotAnImage::kGzip, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes boot = Boot1440();
    c.edit(boot);
    const Recognised r = Recognise(boot, c.size);
    if (c.why) {
      EXPECT_FALSE(r.layout);
      EXPECT_EQ(r.why, *c.why);
      EXPECT_FALSE(NotAnImageText(r.why, c.size).empty());
      continue;
    }
    ASSERT_TRUE(r.layout);
    EXPECT_EQ(r.fromBpb, c.fromBpb);
    if (!c.fromBpb) {
      EXPECT_EQ(r.layout->diskBytes, c.size);
    }
  }
}

TEST(FatGeometry, LayoutOfA144Disk) {
  const auto bpb = ParseBpb(Boot1440());
  ASSERT_TRUE(bpb);
  const auto l = LayoutOf(*bpb);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->fatOffset, 512U);
  EXPECT_EQ(l->rootOffset, 512U * 19);
  EXPECT_EQ(l->dataOffset, 512U * 33);
  EXPECT_EQ(l->clusterCount, 2847U);
  EXPECT_EQ(l->ClusterOffset(2), l->dataOffset);
  EXPECT_TRUE(l->IsDataCluster(2848));
  EXPECT_FALSE(l->IsDataCluster(2849));
  EXPECT_FALSE(l->IsDataCluster(1));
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
  b.totalSectors = 1 + 2 * 256 + 32 + 65525;
  EXPECT_FALSE(LayoutOf(b));
}

}  // namespace
}  // namespace fi::fat
