/*
 * Checks Recognise against images built in memory. One table of cases starts from a good 1.44 MB
 * disk, changes it in one respect and states either the refusal expected or where the layout must
 * come from. A separate test covers the root directory that ends in the middle of a sector. The
 * builders write only the fields recognition looks at, so the rest of each image is zeros.
 */
#include "fat/recognise.hpp"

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
// Low word first, which with Put16 gives little-endian order.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// The boot sector of a disk as FORMAT writes it, at `at` of the image.
void PutBoot(Bytes& b, std::size_t at, std::uint16_t rootEntries, std::uint32_t sectors, std::uint8_t media,
             std::uint16_t sectorsPerFat) {
  b[at] = 0xEB;
  b[at + 1] = 0x3C;
  b[at + 2] = 0x90;
  // From here the BPB: 512-byte sectors, one per cluster, one reserved sector and two FATs. The
  // FAT therefore begins one sector after `at`.
  Put16(b, at + 0x0B, 512);
  b[at + 0x0D] = 1;
  Put16(b, at + 0x0E, 1);
  b[at + 0x10] = 2;
  Put16(b, at + 0x11, rootEntries);
  // This field holds 16 bits, so a count above 65,535 would be cut; the callers stay well below.
  Put16(b, at + 0x13, static_cast<std::uint16_t>(sectors));
  b[at + 0x15] = media;
  Put16(b, at + 0x16, sectorsPerFat);
  Put16(b, at + 0x18, 18);
  Put16(b, at + 0x1A, 2);
  b[at + 510] = 0x55;
  b[at + 511] = 0xAA;
}

// A 1.44 MB disk: its boot sector and the start of its FAT.
Bytes Disk1440() {
  Bytes b(1'474'560);
  PutBoot(b, 0, 224, 2880, 0xF0, 9);
  // Sector 1, right after the single reserved sector: the media byte again, then two FFh. The
  // cases that spoil the BPB are recognised through these three bytes.
  b[512] = 0xF0;
  b[513] = b[514] = 0xFF;
  return b;
}

// A partition table with entries of (type, first sector, sectors).
void PutTable(Bytes& b, const std::vector<std::tuple<std::uint8_t, std::uint32_t, std::uint32_t>>& entries) {
  // Clears the whole first sector, including the BPB that Disk1440 wrote, which would otherwise
  // win over the table. At most four entries fit before the signature at 510.
  std::fill(b.begin(), b.begin() + 512, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t e = 0x1BE + 16 * i;
    b[e] = i == 0 ? 0x80 : 0x00;
    b[e + 4] = std::get<0>(entries[i]);
    Put32(b, e + 8, std::get<1>(entries[i]));
    Put32(b, e + 12, std::get<2>(entries[i]));
  }
  b[510] = 0x55;
  b[511] = 0xAA;
}

// A case without a reason must yield a layout, and fromBpb tells whether the BPB or the size
// supplied it. That flag is what separates a damaged BPB that was passed over from one that was
// used.
TEST(FatRecognise, ByTheBpbThenByTheSizeWhenTheFatAgrees) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
    std::optional<NotAnImage> why;  // nullopt: recognised
    bool fromBpb = false;
    std::uint64_t volumeOffset = 0;
    const char* text = "";  // a part of the reason
  };
  const auto noBpb = [](Bytes& b) { std::fill(b.begin(), b.begin() + 512, 0); };
  const std::vector<Case> cases = {
      {"a 1.44 MB disk", [](Bytes&) {}, std::nullopt, true},
      {"a BPB on a file of no standard size", [](Bytes& b) { b.resize(1'500'000); }, std::nullopt, true},
      {"a truncated image: data past the end", [](Bytes& b) { b.resize(20'000); }, std::nullopt, true},
      {"no BPB (DOS 1), a standard size and its FAT",
       [&](Bytes& b) {
         // 360 KB, which is 720 sectors of 512 bytes. The two FFh that Disk1440 put at 513 survive
         // the cut, so only the media byte in front of them needs changing.
         b.resize(368'640);
         noBpb(b);
         b[512] = 0xFD;
       },
       std::nullopt},
      // A damaged BPB: the size decides, if the FAT agrees.
      {"sector size 0", [](Bytes& b) { Put16(b, 0x0B, 0); }, std::nullopt},
      {"sector size not a power of two", [](Bytes& b) { Put16(b, 0x0B, 768); }, std::nullopt},
      {"3 sectors per cluster", [](Bytes& b) { b[0x0D] = 3; }, std::nullopt},
      {"no FAT", [](Bytes& b) { b[0x10] = 0; }, std::nullopt},
      {"no root entries", [](Bytes& b) { Put16(b, 0x11, 0); }, std::nullopt},
      {"an unknown media byte", [](Bytes& b) { b[0x15] = 0x12; }, std::nullopt},
      {"a FAT too short for the clusters", [](Bytes& b) { Put16(b, 0x16, 1); }, std::nullopt},
      {"no data clusters", [](Bytes& b) { Put16(b, 0x13, 20); }, std::nullopt},
      // A floppy's size is not enough.
      {"all zeros", [](Bytes& b) { std::fill(b.begin(), b.end(), 0); }, NotAnImage::kNoFatAtSize, false, 0,
       "neither a FAT boot sector nor a FAT"},
      {"random bytes",
       [](Bytes& b) {
         std::uint32_t x = 1;
         // A fixed seed makes the bytes the same on every run. They are taken from bit 16 upwards
         // because the low bits of such a generator repeat after short periods.
         for (auto& v : b) v = static_cast<std::uint8_t>((x = x * 1103515245U + 12345U) >> 16);
       },
       NotAnImage::kNoFatAtSize},
      {"a boot sector's media byte the FAT contradicts",
       [](Bytes& b) {
         // The zero sector size puts the BPB out of use, so the size has to decide. F9h is a valid
         // media byte but differs from the F0h in the FAT, and that disagreement alone causes the
         // refusal.
         Put16(b, 0x0B, 0);
         b[0x15] = 0xF9;
       },
       NotAnImage::kNoFatAtSize},
      {"FATs and root past the end", [](Bytes& b) { b.resize(10'000); }, NotAnImage::kTruncated},
      {"no BPB, no standard size",
       [&](Bytes& b) {
         b.resize(1'000'000);
         noBpb(b);
       },
       NotAnImage::kNoFat},
      {"shorter than any floppy", [](Bytes& b) { b.assign(100, 0); }, NotAnImage::kTooShort},
      {"a ZIP archive",
       [](Bytes& b) {
         // The BPB further on is left intact, so this case also shows that the signature is looked
         // at first.
         b[0] = 'P';
         b[1] = 'K';
         b[2] = 3;
         b[3] = 4;
       },
       NotAnImage::kZipArchive},
      {"gzip",
       [](Bytes& b) {
         b[0] = 0x1F;
         b[1] = 0x8B;
       },
       NotAnImage::kGzip},
      {"a FAT32 boot sector",
       [](Bytes& b) {
         // Zero here makes the 16-bit FAT size unusable; the value at 24h then stands for the
         // 32-bit one. The media byte F0h from Disk1440 is needed too.
         Put16(b, 0x16, 0);
         Put32(b, 0x24, 1000);
       },
       NotAnImage::kFat32},
      // A hard disk image: its one FAT partition is the disk.
      {"one FAT16 partition",
       [](Bytes& b) {
         // 4 MiB is 8192 sectors, and the partition ends at 63 + 8001 = 8064, so its entry lies
         // inside the file.
         b.assign(4 << 20, 0);
         PutTable(b, {{0x06, 63, 8001}});
         PutBoot(b, 63 * 512, 512, 8001, 0xF8, 32);
         // The partition's FAT: sector 63 holds its boot sector, sector 64 the first FAT sector.
         b[64 * 512] = 0xF8;
       },
       std::nullopt, true, 63 * 512},
      {"two partitions",
       [](Bytes& b) {
         b.assign(4 << 20, 0);
         // The second begins where the first ends, 63 + 2000 = 2063. No boot sectors are written,
         // as the count alone decides.
         PutTable(b, {{0x06, 63, 2000}, {0x01, 2063, 2000}});
       },
       NotAnImage::kPartitions, false, 0, "2 partitions"},
      {"a FAT32 partition",
       [](Bytes& b) {
         b.assign(4 << 20, 0);
         // The type is refused before the partition's boot sector is read, so none is needed.
         PutTable(b, {{0x0C, 63, 8001}});
       },
       NotAnImage::kPartitions, false, 0, "FAT32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a fresh disk, so edits do not carry over.
    Bytes image = Disk1440();
    c.edit(image);
    MemoryImage source(image);
    const Recognised r = Recognise(source);
    if (c.why) {
      EXPECT_FALSE(r.layout);
      EXPECT_EQ(r.why, *c.why);
      EXPECT_NE(r.text.find(c.text), std::string::npos) << r.text;
      continue;
    }
    ASSERT_TRUE(r.layout) << r.text;
    EXPECT_EQ(r.fromBpb, c.fromBpb);
    EXPECT_EQ(r.volumeOffset, c.volumeOffset);
    // At least the one reserved sector lies between the start of the volume and its FAT.
    EXPECT_GE(r.layout->fatOffset, c.volumeOffset + 512);
    if (!c.fromBpb) {
      // A layout taken from the size must cover the image exactly.
      EXPECT_EQ(r.layout->diskBytes, image.size());
    }
  }
}

TEST(FatRecognise, ARootOfPartOfASectorIsSettledByTheDisksSubdirectories) {
  // 2,048-byte sectors, 224 root entries (three and a half sectors): the
  // clusters begin after the fourth root sector by DOS's rule, after the
  // third as mtools lays it out.
  const auto disk = [](bool dosRule) {
    Bytes b(720 * 2048);
    b[0] = 0xEB;
    Put16(b, 0x0B, 2048);
    b[0x0D] = 1;
    Put16(b, 0x0E, 1);
    b[0x10] = 2;
    Put16(b, 0x11, 224);
    Put16(b, 0x13, 720);
    b[0x15] = 0xF0;
    Put16(b, 0x16, 1);
    // One reserved sector and two FATs of one sector each come before the root.
    const std::size_t root = 3 * 2048;
    std::copy_n("DATEN      ", 11, b.begin() + root);
    b[root + 11] = 0x10;
    Put16(b, root + 26, 2);
    // Sector 3 + 4 = 7 when the root is rounded up, 3 + 3 = 6 when rounded down. Cluster 2 is the
    // first data cluster, so its "." entry marks where the data area begins.
    const std::size_t cluster2 = (dosRule ? 7 : 6) * 2048;
    std::copy_n(".          ", 11, b.begin() + cluster2);
    b[cluster2 + 11] = 0x10;
    return b;
  };
  for (const bool dosRule : {true, false}) {
    SCOPED_TRACE(dosRule ? "rounded up" : "rounded down");
    Bytes image = disk(dosRule);
    MemoryImage source(image);
    const auto r = Recognise(source);
    ASSERT_TRUE(r.layout) << r.text;
    EXPECT_EQ(r.layout->dataOffset, (dosRule ? 7U : 6U) * 2048);
  }
  // Without a subdirectory to tell, the files are where mtools put them.
  Bytes plain = disk(true);
  // Without the directory bit the entry is an ordinary file and is not probed. The "." entry still
  // lies at sector 7, yet the answer must be 6.
  plain[3 * 2048 + 11] = 0x20;
  MemoryImage source(plain);
  EXPECT_EQ(Recognise(source).layout->dataOffset, 6U * 2048);
}

}  // namespace
}  // namespace fi::fat
