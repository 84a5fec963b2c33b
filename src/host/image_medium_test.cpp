/*
 * Tests the image medium against a real 720K disk that Mtools fills and the fixture then patches
 * byte by byte. The fixture opens one medium on that image file, and the tests work through the
 * Medium interface alone. They compare listings, contents and free space with what was put in, and
 * check that refusals come back as the right DOS or critical error. Two tests change the image
 * file behind the open medium and expect the next operation to see the new state, so the order of
 * their steps matters.
 */
#include "host/image_medium.hpp"

#include <gtest/gtest.h>

#include "dos/test_support.hpp"
#include "fat/geometry.hpp"
#include "fat/test_support.hpp"

namespace fi::host {
namespace {

using fat::testing::Bytes;
using fat::testing::MtoolsImage;
using fat::testing::Pattern;

std::vector<std::string> Names(const std::vector<MediumEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// A file read through the medium in blocks of `block` bytes.
Bytes ReadAll(Medium& m, const MediumPath& path, std::size_t block) {
  auto opened = m.Open(path, OpenMode::kRead);
  EXPECT_TRUE(opened.ok());
  if (!opened.ok()) return {};
  Bytes out;
  Bytes buffer(block);
  // The offset is the number of bytes gathered so far, and only a read of 0 bytes ends the loop,
  // so a short read is not taken for the end. With 70000 bytes and blocks of 64000 the reads give
  // 64000, 6000 and 0.
  for (;;) {
    const auto r = opened.value->ReadAt(out.size(), buffer);
    EXPECT_TRUE(r.ok());
    if (!r.ok() || r.value == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + r.value);
  }
  return out;
}

// Empty for success and for an ordinary DOS error alike, so comparing it with a code fails for
// both.
std::optional<std::uint8_t> Critical(const MediumStatus& s) { return s.critical; }

class ImageMediumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = dos::testing::MakeTempFolder("image_medium_");
    MtoolsImage image(dir_ / "disk1.img", 720, {});
    image.Label("DISK1");
    image.Put("GONE.TXT", Pattern(100, 1));
    image.Put("INSTALL.CFG", Pattern(300, 2));
    image.MakeDir("DATEN");
    image.Put("DATEN/LEVEL.DAT", Pattern(70000, 3));
    image.Put("Long File Name.txt", Pattern(5, 4));
    image.Put("ODD.TXT", Pattern(5, 5));
    image.Put("WILD.TXT", Pattern(5, 6));
    image.Delete("GONE.TXT");
    // Asked of mdir before the slots are patched. The patches change names only, not clusters, so
    // the figure still holds for the finished image.
    free_ =
        fat::testing::MdirBytesFree(fat::testing::RunTool("mdir", {"-i", image.path().string(), "::"}).out);
    // Slots no DOS tool writes: a name in lower case, one with a blank
    // inside (which DOS lists as it is), and one with a wildcard, which no
    // DOS path can spell.
    Bytes bytes = image.Read();
    const auto layout = *fat::LayoutOf(fat::StandardFormatOfKilobytes(720)->bpb);
    // A directory slot is 32 bytes and starts with the name as 8 + 3 characters, padded with
    // blanks and without the dot; hence the comparisons over 11 bytes.
    for (std::size_t at = layout.rootOffset; at < layout.rootOffset + layout.rootBytes; at += 32) {
      if (std::equal(bytes.begin() + at, bytes.begin() + at + 11, "ODD     TXT")) {
        std::copy_n("odd     txt", 11, bytes.begin() + at);
      }
      // The short name Mtools made for "Long File Name.txt". Its replacement splits into "LONG FI
      // " and "TXT", so only the blank in the middle belongs to the name and it lists as "LONG
      // FI.TXT".
      if (std::equal(bytes.begin() + at, bytes.begin() + at + 11, "LONGFI~1TXT")) {
        std::copy_n("LONG FI TXT", 11, bytes.begin() + at);
      }
      if (std::equal(bytes.begin() + at, bytes.begin() + at + 11, "WILD    TXT")) {
        std::copy_n("WI?D    TXT", 11, bytes.begin() + at);
      }
    }
    // The patched bytes must be in the file before the medium is opened, so that the tests begin
    // with a disk that has not changed under it.
    fat::testing::WriteBytesTo(image.path(), bytes);
    image_ = image.path();
    medium_ = OpenImageMedium(image_);
  }

  std::filesystem::path dir_;
  std::filesystem::path image_;
  std::unique_ptr<Medium> medium_;
  std::uint64_t free_ = 0;
};

TEST_F(ImageMediumTest, ListsAndReadsWhatDosSaw) {
  ASSERT_TRUE(medium_->Present().ok());
  const auto root = medium_->List({});
  ASSERT_TRUE(root.ok());
  // No label, no deleted file, no long name and no name DOS cannot spell.
  EXPECT_EQ(Names(root.value), (std::vector<std::string>{"INSTALL.CFG", "DATEN", "LONG FI.TXT", "ODD.TXT"}));
  EXPECT_EQ(ReadAll(*medium_, {"long fi.txt"}, 512), Pattern(5, 4));
  // Index 1 is DATEN because the listing keeps the order of the slots and does not sort.
  EXPECT_TRUE(root.value[1].directory());
  const auto stat = medium_->Stat({"daten", "level.dat"});
  ASSERT_TRUE(stat.ok());
  EXPECT_EQ(stat.value.size, 70000U);
  EXPECT_NE(stat.value.date, 0);
  // Blocks of 1000 bytes end in the middle of 512-byte sectors; blocks of 64000 span many
  // clusters, and the second one comes back short.
  for (const std::size_t block : {std::size_t{1000}, std::size_t{64000}}) {
    EXPECT_EQ(ReadAll(*medium_, {"DATEN", "LEVEL.DAT"}, block), Pattern(70000, 3));
  }
  EXPECT_EQ(ReadAll(*medium_, {"odd.txt"}, 512), Pattern(5, 5));
  const auto free = medium_->FreeBytes();
  ASSERT_TRUE(free.ok());
  EXPECT_EQ(free.value, free_);

  // A missing last component is "file not found"; a missing directory before it, or a file
  // standing where a directory should, is "path not found".
  EXPECT_EQ(medium_->Stat({"NOPE.TXT"}).status.error, kFileNotFound);
  EXPECT_EQ(medium_->Stat({"NOPE", "LEVEL.DAT"}).status.error, kPathNotFound);
  EXPECT_EQ(medium_->Stat({"INSTALL.CFG", "X"}).status.error, kPathNotFound);
  EXPECT_EQ(medium_->List({"NOPE"}).status.error, kPathNotFound);
  EXPECT_EQ(medium_->Open({"DATEN"}, OpenMode::kRead).status.error, kAccessDenied);
  // Two entries are one file only when they are the same slot.
  EXPECT_EQ(medium_->Stat({"INSTALL.CFG"}).value.id,
            medium_->Open({"INSTALL.CFG"}, OpenMode::kRead).value->Id());
  EXPECT_NE(medium_->Stat({"INSTALL.CFG"}).value.id, medium_->Stat({"ODD.TXT"}).value.id);
}

TEST_F(ImageMediumTest, EveryChangeIsAWriteProtectedDisk) {
  // Opening for writing succeeds, since it changes nothing on the disk; the refusal comes with the
  // first change.
  auto file = medium_->Open({"INSTALL.CFG"}, OpenMode::kReadWrite);
  ASSERT_TRUE(file.ok());
  const Bytes one(1, 'x');
  EXPECT_EQ(Critical(file.value->WriteAt(0, one).status), kCriticalWriteProtected);
  EXPECT_EQ(Critical(file.value->Truncate(0)), kCriticalWriteProtected);
  EXPECT_EQ(Critical(file.value->SetDateTime(0, 0)), kCriticalWriteProtected);
  struct Case {
    const char* what;
    MediumStatus status;
    MediumStatus expected;
  };
  // The operations run while this table is built, before any result is checked. As none of them
  // changes the disk, later rows still find DATEN and LEVEL.DAT.
  const std::vector<Case> cases = {
      {"create a file", medium_->Create({"NEW.TXT"}, 0).status, MediumStatus::Critical(0)},
      {"replace a file", medium_->Create({"INSTALL.CFG"}, 0).status, MediumStatus::Critical(0)},
      {"make a directory", medium_->MakeDirectory({"NEU"}), MediumStatus::Critical(0)},
      {"delete a file", medium_->Delete({"DATEN", "LEVEL.DAT"}), MediumStatus::Critical(0)},
      // What DOS refuses before it needs the disk stays an ordinary error.
      {"create in a missing folder", medium_->Create({"NOPE", "NEW.TXT"}, 0).status,
       MediumStatus::Error(kPathNotFound)},
      {"create over a folder", medium_->Create({"DATEN"}, 0).status, MediumStatus::Error(kAccessDenied)},
      {"make an existing directory", medium_->MakeDirectory({"DATEN"}), MediumStatus::Error(kAccessDenied)},
      {"delete a missing file", medium_->Delete({"NOPE.TXT"}), MediumStatus::Error(kFileNotFound)},
      {"delete a folder", medium_->Delete({"DATEN"}), MediumStatus::Error(kAccessDenied)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both fields are compared because Critical(0) carries error kOk; only the filled critical
    // field tells it from success.
    EXPECT_EQ(c.status.error, c.expected.error);
    EXPECT_EQ(c.status.critical, c.expected.critical);
  }
  EXPECT_EQ(fat::testing::ReadBytesOf(image_).size(), 737280U);
}

TEST_F(ImageMediumTest, AnImageThatGoesOrChangesIsAnotherDisk) {
  auto before = medium_->Open({"INSTALL.CFG"}, OpenMode::kRead);
  ASSERT_TRUE(before.ok());

  std::filesystem::rename(image_, dir_ / "away.img");
  EXPECT_EQ(Critical(medium_->Present()), kCriticalNotReady);
  EXPECT_EQ(Critical(medium_->List({}).status), kCriticalNotReady);

  // 5000 bytes are 9 sectors of 512 and 392 bytes over: something is in the drive, but no disk.
  fat::testing::WriteBytesTo(image_, Bytes(5000, 'x'));
  EXPECT_EQ(Critical(medium_->Present()), kCriticalUnknownMedium);  // no disk DOS can read

  MtoolsImage other(image_, 360, {});
  other.Put("INSTALL.CFG", Pattern(10, 9));
  EXPECT_TRUE(medium_->Present().ok());
  // The same path and file name now give 10 bytes of another pattern; anything kept from the first
  // disk would give the 300 old ones.
  EXPECT_EQ(ReadAll(*medium_, {"INSTALL.CFG"}, 512), Pattern(10, 9));
  EXPECT_FALSE(medium_->Stat({"DATEN"}).ok());

  // A file opened on the first disk goes on reading that disk.
  Bytes block(300);
  const auto r = before.value->ReadAt(0, block);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(block, Pattern(300, 2));
}

TEST_F(ImageMediumTest, DamageIsADriveError) {
  Bytes bytes = fat::testing::ReadBytesOf(image_);
  const auto layout = *fat::LayoutOf(fat::StandardFormatOfKilobytes(720)->bpb);
  const auto level = medium_->Stat({"DATEN", "LEVEL.DAT"});
  ASSERT_TRUE(level.ok());
  // LEVEL.DAT's chain ends after its first cluster (the FileId is where
  // its slot lies); then the image is cut before DATEN's cluster.
  const std::uint32_t first = fat::Le16(bytes, level.value.id.file + 26);
  // FAT12 packs two entries into three bytes. Cluster 5 starts at byte 5 + 2 = 7 and owns the high
  // half of it and all of byte 8; cluster 4 owns byte 6 and the low half of byte 7. The OR sets
  // 0xFFF, end of chain, and leaves the neighbour's half byte as it was.
  const std::size_t fatAt = layout.fatOffset + first + first / 2;
  if ((first & 1) != 0) {
    bytes[fatAt] |= 0xF0;
    bytes[fatAt + 1] = 0xFF;
  } else {
    bytes[fatAt] = 0xFF;
    bytes[fatAt + 1] |= 0x0F;
  }
  fat::testing::WriteBytesTo(image_, bytes);
  auto file = medium_->Open({"DATEN", "LEVEL.DAT"}, OpenMode::kRead);
  ASSERT_TRUE(file.ok());
  Bytes block(4096);
  // The slot still claims 70000 bytes, so the open succeeds, but 4096 bytes need more than the one
  // cluster left in the chain.
  EXPECT_EQ(Critical(file.value->ReadAt(0, block).status), kCriticalDataError);

  // The FATs and the root directory stay whole, so DATEN is still found; its own cluster lies past
  // the cut.
  bytes.resize(layout.dataOffset + 100);
  fat::testing::WriteBytesTo(image_, bytes);
  EXPECT_EQ(Critical(medium_->List({"DATEN"}).status), kCriticalSectorNotFound);
}

}  // namespace
}  // namespace fi::host
