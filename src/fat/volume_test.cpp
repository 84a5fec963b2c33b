/*
 * Checks the FAT reader against disks made by other programs: mkfs.fat and mtools build an image,
 * a test loads its bytes, opens them through MemoryImage and Volume::Open, and compares names,
 * file contents and free space with what was put in or what mdir reports. Where an image needs
 * damage or a partition table, its bytes are changed in memory between loading and opening. The
 * volume reads through its source, so the MemoryImage is declared first and outlives it.
 * ParseDirSlot is also tried alone, on hand-made slots.
 */
#include "fat/volume.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fat/test_support.hpp"

namespace fi::fat {
namespace {

using testing::Bytes;
using testing::MtoolsImage;
using testing::Pattern;

// Keeps the order of the entries, so comparing the result also checks that a listing comes in slot
// order.
std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// The whole file at a path, or the status that stopped the read.
Status ReadWhole(const Volume& v, const std::vector<std::string>& path, Bytes& out) {
  std::optional<DirEntry> e;
  if (const Status s = testing::FindEntry(v, path, e); s != Status::kOk) return s;
  // A damaged disk gives a status above; a name that is simply absent means the test itself is
  // wrong, so it throws instead.
  if (!e) throw std::runtime_error("no such file");
  // Sized from the directory entry, not from the chain, so a chain too short for the file has to
  // show up as a failed read.
  out.assign(e->size, 0);
  Volume::FileReader reader(v, *e);
  return reader.Read(0, out);
}

// A disk as a distribution has it: a label, a subfolder, a long name, a
// deleted file and a file of several clusters.
MtoolsImage DistributionDisk(const std::filesystem::path& path, const testing::MkfsFormat& f) {
  MtoolsImage image(path, f.kilobytes, f.args);
  image.Label("DISK1");
  image.Put("GONE.TXT", Pattern(700, 9));
  image.Put("README.TXT", Pattern(10, 1));
  image.MakeDir("DATEN");
  image.Put("DATEN/LEVEL.DAT", Pattern(5000, 2));
  image.Put("Long File Name.txt", Pattern(3, 3));
  // Deleted last, so that no later file can take over its slot: the listing has to step over a
  // deleted entry that lies among live ones.
  image.Delete("GONE.TXT");
  return image;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, and
// the calling test goes on with its next image.
void ExpectDistributionDisk(const Bytes& bytes, const Layout& expected) {
  MemoryImage source(bytes);
  const auto opened = Volume::Open(source);
  ASSERT_TRUE(opened.volume) << opened.why;
  const Volume& v = *opened.volume;
  EXPECT_EQ(v.layout().dataOffset, expected.dataOffset);
  EXPECT_EQ(v.layout().clusterCount, expected.clusterCount);
  EXPECT_EQ(v.layout().type, FatType::kFat12);
  std::vector<DirEntry> root;
  ASSERT_EQ(v.ListDirectory(0, root), Status::kOk);
  // The label, GONE.TXT and the long-name slots must not appear; the long name shows up only as
  // its short alias.
  EXPECT_EQ(Names(root), (std::vector<std::string>{"README.TXT", "DATEN", "LONGFI~1.TXT"}));
  Bytes data;
  // The path is in lower case while the disk holds upper case, so this also relies on a lookup
  // that ignores case.
  ASSERT_EQ(ReadWhole(v, {"daten", "level.dat"}, data), Status::kOk);
  EXPECT_EQ(data, Pattern(5000, 2));
  ASSERT_EQ(ReadWhole(v, {"LONGFI~1.TXT"}, data), Status::kOk);
  EXPECT_EQ(data, Pattern(3, 3));
}

// Opens each format three times: as made, with an empty boot sector and with an impossible sector
// size. The last two must still arrive at the same layout, from the size of the image.
TEST(FatVolume, ReadsEveryStandardFormatByItsBpbAndByItsSizeAlone) {
  const auto dir = testing::TestFolder();
  for (const auto& f : testing::MkfsFormats()) {
    SCOPED_TRACE(f.kilobytes);
    const auto image = DistributionDisk(dir / "disk.img", f);
    const auto* format = StandardFormatOfKilobytes(f.kilobytes);
    ASSERT_NE(format, nullptr);
    const auto expected = LayoutOf(format->bpb);
    ASSERT_TRUE(expected);
    Bytes bytes = image.Read();
    // Recognition by size alone needs the exact length, so this has to hold before the boot sector
    // is spoilt below.
    ASSERT_EQ(bytes.size(), format->Bytes());
    // mkfs.fat's own choice of FAT size must agree with the table.
    EXPECT_EQ(Le16(bytes, 0x16), format->bpb.sectorsPerFat);
    ExpectDistributionDisk(bytes, *expected);

    const auto listing = testing::RunTool("mdir", {"-i", image.path().string(), "::"});
    MemoryImage source(bytes);
    const auto opened = Volume::Open(source);
    ASSERT_TRUE(opened.volume);
    // Widened to 64 bits before multiplying. The clusters are counted here and the free bytes by
    // mdir, so a FAT entry decoded wrongly would make the two differ.
    EXPECT_EQ(std::uint64_t{opened.volume->FreeClusters()} * expected->clusterBytes,
              testing::MdirBytesFree(listing.out));

    // DOS 1 disks have no BPB at all; a damaged one is no better.
    Bytes noBpb = bytes;
    std::fill(noBpb.begin(), noBpb.begin() + 512, 0);
    ExpectDistributionDisk(noBpb, *expected);
    Bytes damaged = bytes;
    // Stored low byte first, so 34h then 12h reads as 1234h, or 4660, which is no power of two and
    // cannot be a sector size.
    damaged[0x0B] = 0x34;  // 1234h bytes per sector
    damaged[0x0C] = 0x12;
    ExpectDistributionDisk(damaged, *expected);
  }
}

// 8192 KB in clusters of one 512-byte sector gives some 16000 clusters, well above the 4084 that
// FAT12 can have. DEEP.BIN fills 137 of them, and its offsets go past 65535, so 16-bit arithmetic
// on them would fail.
TEST(FatVolume, ReadsFat16) {
  const auto dir = testing::TestFolder();
  MtoolsImage image(dir / "hd.img", 8192, {"-F", "16", "-s", "1"});
  image.MakeDir("A");
  image.MakeDir("A/B");
  image.Put("A/B/DEEP.BIN", Pattern(70000, 4));
  const Bytes bytes = image.Read();
  MemoryImage source(bytes);
  const auto opened = Volume::Open(source);
  ASSERT_TRUE(opened.volume);
  EXPECT_EQ(opened.volume->layout().type, FatType::kFat16);
  Bytes data;
  ASSERT_EQ(ReadWhole(*opened.volume, {"A", "B", "DEEP.BIN"}, data), Status::kOk);
  EXPECT_EQ(data, Pattern(70000, 4));
  const auto listing = testing::RunTool("mdir", {"-i", image.path().string(), "::"});
  EXPECT_EQ(std::uint64_t{opened.volume->FreeClusters()} * opened.volume->layout().clusterBytes,
            testing::MdirBytesFree(listing.out));
}

TEST(FatVolume, SectorsOf512To4096BytesWithAnyRootSize) {
  const auto dir = testing::TestFolder();
  struct Case {
    unsigned sectorSize;
    unsigned rootEntries;
    bool subdirectory;  // without one, a root of part of a sector is taken as mtools lays it out
  };
  // A root entry takes 32 bytes, so 224 entries are 7168 bytes: 14 sectors of 512 and 7 of 1024,
  // but 3.5 of 2048 and 1.75 of 4096. 512 entries fill exactly 8 sectors of 2048. The cases thus
  // cover roots that end on a sector boundary and roots that do not.
  const Case cases[] = {{512, 224, true},  {1024, 224, true},  {2048, 224, true}, {2048, 224, false},
                        {4096, 224, true}, {4096, 240, false}, {2048, 112, true}, {2048, 512, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sectorSize) + " bytes, " + std::to_string(c.rootEntries) + " entries");
    MtoolsImage image(dir / "disk.img", 1440,
                      {"-S", std::to_string(c.sectorSize), "-r", std::to_string(c.rootEntries)});
    image.Put("INSTALL.CFG", Pattern(900, 1));
    if (c.subdirectory) {
      image.MakeDir("DATEN");
      image.Put("DATEN/LEVEL.DAT", Pattern(70000, 2));
    } else {
      image.Put("LEVEL.DAT", Pattern(70000, 2));
    }
    const Bytes bytes = image.Read();
    MemoryImage source(bytes);
    const auto opened = Volume::Open(source);
    ASSERT_TRUE(opened.volume) << opened.why;
    Bytes data;
    ASSERT_EQ(ReadWhole(*opened.volume, {"INSTALL.CFG"}, data), Status::kOk);
    EXPECT_EQ(data, Pattern(900, 1));
    ASSERT_EQ(ReadWhole(*opened.volume,
                        c.subdirectory ? std::vector<std::string>{"DATEN", "LEVEL.DAT"}
                                       : std::vector<std::string>{"LEVEL.DAT"},
                        data),
              Status::kOk);
    EXPECT_EQ(data, Pattern(70000, 2));
  }
}

TEST(FatVolume, ReadsTheOneFatPartitionOfAHardDiskImage) {
  const auto dir = testing::TestFolder();
  // The partition from sector 63, as partitioning tools of the time put it.
  const auto path = dir / "hd.img";
  testing::WriteBytesTo(path, Bytes(4U << 20, 0));
  // mkfs.fat counts in blocks of 1024 bytes, so 4000 blocks are the 8000 sectors entered in the
  // partition table below. From sector 63 they end before sector 8063, inside the 8192 sectors of
  // the 4 MB file.
  ASSERT_EQ(
      testing::RunTool("mkfs.fat", {"--offset", "63", "-F", "16", "-s", "1", path.string(), "4000"}).exitCode,
      0);
  // mtools takes the start of a partition in bytes after "@@": 63 * 512 = 32256.
  const std::string at = path.string() + "@@" + std::to_string(63 * 512);
  ASSERT_EQ(testing::RunTool("mmd", {"-i", at, "::SPIEL"}).exitCode, 0);
  testing::WriteBytesTo(dir / "data", Pattern(30000, 5));
  ASSERT_EQ(testing::RunTool("mcopy", {"-i", at, (dir / "data").string(), "::SPIEL/DATA.BIN"}).exitCode, 0);
  Bytes bytes = testing::ReadBytesOf(path);
  // The first entry of the partition table. The tools above were told the offset, but Volume::Open
  // is not, so it must find the partition from this entry: 80h marks it active and type 06h is
  // FAT16.
  const std::size_t entry = 0x1BE;
  bytes[entry] = 0x80;
  bytes[entry + 4] = 0x06;
  for (int i = 0; i < 4; ++i) {
    // Start and length are 32-bit sector numbers, low byte first: 63 becomes 3F 00 00 00 and 8000
    // (1F40h) becomes 40 1F 00 00.
    bytes[entry + 8 + i] = static_cast<std::uint8_t>(63U >> (8 * i));
    bytes[entry + 12 + i] = static_cast<std::uint8_t>(8000U >> (8 * i));
  }
  // The signature that ends a master boot record.
  bytes[510] = 0x55;
  bytes[511] = 0xAA;
  MemoryImage source(bytes);
  const auto opened = Volume::Open(source);
  ASSERT_TRUE(opened.volume) << opened.why;
  Bytes data;
  ASSERT_EQ(ReadWhole(*opened.volume, {"SPIEL", "DATA.BIN"}, data), Status::kOk);
  EXPECT_EQ(data, Pattern(30000, 5));
}

TEST(FatVolume, SlotsThatDosPassesOver) {
  struct Case {
    const char* what;
    std::string name11;
    std::uint8_t attributes;
    std::optional<std::string> name;
    bool end;
  };
  // Literals are split after \xE5 and \x05 because a hex escape would swallow a following A, B or
  // C as another digit. The long-name part needs its length of 11 given, as it would otherwise
  // stop at its first zero byte.
  const std::vector<Case> cases = {
      {"a file", "GAME    EXE", 0x20, "GAME.EXE", false},
      {"no extension", "READ ME    ", 0x00, "READ ME", false},
      {"a directory", "DATEN      ", 0x10, "DATEN", false},
      {"deleted",
       "\xE5"
       "AME    EXE",
       0x20, std::nullopt, false},
      {"05h stands for E5h",
       "\x05"
       "BC     TXT",
       0x20,
       "\xE5"
       "BC.TXT",
       false},
      {"a long-name part", std::string("A\0b\0c\0d\0e\0\0", 11), 0x0F, std::nullopt, false},
      {"the volume label", "DISK1      ", 0x08, std::nullopt, false},
      {"dot", ".          ", 0x10, std::nullopt, false},
      {"dot dot", "..         ", 0x10, std::nullopt, false},
      {"the end", std::string(11, '\0'), 0x00, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<std::uint8_t, 32> slot{};
    std::copy_n(c.name11.begin(), 11, slot.begin());
    slot[11] = c.attributes;
    // Low bytes of the first cluster (offset 26) and the size (offset 28); the bytes above them
    // stay zero, so the fields read as 7 and 100.
    slot[26] = 7;
    slot[28] = 100;
    bool end = false;
    const auto e = ParseDirSlot(slot, &end);
    EXPECT_EQ(end, c.end);
    ASSERT_EQ(e.has_value(), c.name.has_value());
    if (e) {
      EXPECT_EQ(e->name, *c.name);
      EXPECT_EQ(e->firstCluster, 7U);
      EXPECT_EQ(e->size, 100U);
    }
  }
}

// A 1.44 MB disk with FILE.BIN of three clusters and a subfolder, damaged
// one way per case.
class FatDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    MtoolsImage image(testing::TestFolder() / "disk.img", 1440, {});
    image.Put("FILE.BIN", Pattern(1500, 5));
    image.MakeDir("SUB");
    image.Put("SUB/IN.TXT", Pattern(20, 6));
    bytes_ = image.Read();
    layout_ = *LayoutOf(StandardFormatOfKilobytes(1440)->bpb);
    // SUB has one cluster of 16 slots, of which ".", ".." and IN.TXT use three. Left at zero, the
    // next slot would end the listing before the FAT entry of the cluster mattered, and damage to
    // the chain would go unnoticed.
    FillDirectory(FirstCluster("SUB        "));
  }
  // Marks the free slots of a directory cluster as deleted, so that its
  // listing goes on to the next cluster of the chain.
  void FillDirectory(std::uint32_t cluster) {
    for (std::size_t at = layout_.ClusterOffset(cluster); at < layout_.ClusterOffset(cluster + 1); at += 32) {
      if (bytes_[at] == 0) bytes_[at] = 0xE5;
    }
  }
  // Offset in the image of the root slot whose raw name matches; name11 must be padded with spaces
  // to 11 characters. A missing name throws, so a mistake in the set-up cannot pass for a damaged
  // disk.
  std::size_t RootSlot(const std::string& name11) const {
    for (std::size_t at = layout_.rootOffset; at < layout_.rootOffset + layout_.rootBytes; at += 32) {
      if (std::equal(name11.begin(), name11.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at)))
        return at;
    }
    throw std::runtime_error("no slot " + name11);
  }
  // Reads the image as it stands now, so after SetFirstCluster it gives the changed number.
  std::uint32_t FirstCluster(const std::string& name11) const { return Le16(bytes_, RootSlot(name11) + 26); }
  void SetFat(std::uint32_t cluster, std::uint32_t value) {
    testing::SetFat12(bytes_, layout_, cluster, value);
  }
  void SetFirstCluster(const std::string& name11, std::uint16_t cluster) {
    const std::size_t at = RootSlot(name11) + 26;
    bytes_[at] = static_cast<std::uint8_t>(cluster);
    bytes_[at + 1] = static_cast<std::uint8_t>(cluster >> 8);
  }
  Bytes bytes_;
  Layout layout_;
};

TEST_F(FatDamage, IsAStatusNeverACrashOrAHang) {
  const std::string file = "FILE    BIN";
  const std::string sub = "SUB        ";
  struct Case {
    const char* what;
    std::function<void()> damage;
    Status readFile;
    Status listSub;
  };
  // Taken before any damage; the cases below capture these numbers by reference and use them after
  // the slots may have changed.
  const std::uint32_t f = FirstCluster(file);
  const std::uint32_t s = FirstCluster(sub);
  // Clusters are numbered from 2, so the last one is clusterCount + 1. This disk has 2847
  // clusters, numbered 2 to 2848, and past is 2849.
  const std::uint32_t past = layout_.clusterCount + 2;
  // FILE.BIN needs clusters f, f + 1 and f + 2 for its 1500 bytes, so a break at f or f + 1 always
  // comes before the read is complete. A chain that cannot be followed is kBadSector; a sound
  // chain whose bytes lie past the end of the image is kSectorNotFound. Damage to one chain must
  // leave the other readable. Only the cut image loses both, since SUB was written after the file.
  const std::vector<Case> cases = {
      {"intact", [] {}, Status::kOk, Status::kOk},
      {"the file's chain loops", [&] { SetFat(f + 1, f); }, Status::kBadSector, Status::kOk},
      {"the file's chain leaves the disk", [&] { SetFat(f, past); }, Status::kBadSector, Status::kOk},
      {"the chain ends before the file", [&] { SetFat(f, 0xFFF); }, Status::kBadSector, Status::kOk},
      {"the chain runs into a free cluster", [&] { SetFat(f + 1, 0); }, Status::kBadSector, Status::kOk},
      {"a bad cluster in the chain", [&] { SetFat(f, 0xFF7); }, Status::kBadSector, Status::kOk},
      {"a reserved cluster number", [&] { SetFat(f, 1); }, Status::kBadSector, Status::kOk},
      {"the first cluster past the disk", [&] { SetFirstCluster(file, 0xFF0); }, Status::kBadSector,
       Status::kOk},
      {"a file with data and no cluster", [&] { SetFirstCluster(file, 0); }, Status::kBadSector, Status::kOk},
      {"the subfolder's chain loops on itself", [&] { SetFat(s, s); }, Status::kOk, Status::kBadSector},
      {"the subfolder's chain leaves the disk", [&] { SetFat(s, past + 100); }, Status::kOk,
       Status::kBadSector},
      {"the subfolder starts past the disk", [&] { SetFirstCluster(sub, 0xFFE); }, Status::kOk,
       Status::kBadSector},
      {"the image ends inside the file", [&] { bytes_.resize(layout_.ClusterOffset(f + 1) + 100); },
       Status::kSectorNotFound, Status::kSectorNotFound},
  };
  const Bytes intact = bytes_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Start again from the intact bytes, or the damage of one case, the shortened image included,
    // would carry over to the next.
    bytes_ = intact;
    c.damage();
    MemoryImage source(bytes_);
    const auto opened = Volume::Open(source);
    ASSERT_TRUE(opened.volume);
    Bytes data;
    EXPECT_EQ(ReadWhole(*opened.volume, {"FILE.BIN"}, data), c.readFile);
    if (c.readFile == Status::kOk) {
      EXPECT_EQ(data, Pattern(1500, 5));
    }
    std::optional<DirEntry> subEntry;
    ASSERT_EQ(testing::FindEntry(*opened.volume, {"SUB"}, subEntry), Status::kOk);
    std::vector<DirEntry> entries;
    // The cluster comes from the entry and not from s, because one case rewrites it in the slot.
    EXPECT_EQ(opened.volume->ListDirectory(subEntry->firstCluster, entries), c.listSub);
    // Even with a damaged FAT the count may not exceed the clusters the disk has.
    EXPECT_LE(opened.volume->FreeClusters(), layout_.clusterCount);
  }
}

TEST_F(FatDamage, ALoopLongerThanOneClusterIsFoundToo) {
  // Three clusters in a ring: the directory walk must see it come round.
  const std::uint32_t s = FirstCluster("SUB        ");
  // Clusters 2000 and 2001 exist on this disk of 2847 clusters and lie far beyond the few in use.
  // Comparing a cluster only with its own successor would miss this ring; the walk has to remember
  // where it has been.
  SetFat(s, 2000);
  SetFat(2000, 2001);
  SetFat(2001, s);
  // Without this the empty first slot of cluster 2000 would end the directory normally, and the
  // ring would never be closed.
  FillDirectory(2000);
  FillDirectory(2001);
  MemoryImage source(bytes_);
  const auto opened = Volume::Open(source);
  ASSERT_TRUE(opened.volume);
  std::vector<DirEntry> entries;
  EXPECT_EQ(opened.volume->ListDirectory(s, entries), Status::kBadSector);
}

}  // namespace
}  // namespace fi::fat
