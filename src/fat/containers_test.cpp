// ImageDisk and Teledisk images, written by the tests' own writers from a
// raw image that mkfs.fat and mtools made, read back sector for sector.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "fat/foreign_formats.hpp"
#include "fat/imd.hpp"
#include "fat/lzhuf.hpp"
#include "fat/td0.hpp"
#include "fat/test_support.hpp"
#include "fat/writers/container_writers.hpp"

namespace fi::fat {
namespace {

using testing::Bytes;

// A 720 KB disk with files of every kind of sector: text, zeros (long
// runs), random bytes, and more than a window's worth of all of them.
const Bytes& Raw720() {
  static const Bytes raw = [] {
    testing::MtoolsImage image(testing::TestFolder() / "raw.img", 720, {});
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "Zeile " + std::to_string(i) + " der Datei\r\n";
    image.Put("TEXT.TXT", Bytes(text.begin(), text.end()));
    image.Put("RANDOM.BIN", testing::Pattern(150'000, 7));
    image.Put("ZERO.DAT", Bytes(40'000, 0));
    return image.Read();
  }();
  return raw;
}

std::vector<std::uint32_t> Unreadable(const SectorImage& image) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < image.unreadable.size(); ++i) {
    if (image.unreadable[i]) out.push_back(static_cast<std::uint32_t>(i));
  }
  return out;
}

TEST(Lzhuf, WhatIsPackedUnpacksAsItWas) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "Satz " + std::to_string(i % 97) + " ";
  const std::vector<Bytes> inputs = {
      {},
      {'A'},
      Bytes(100'000, 0),                // matches of the longest length, distance 0
      testing::Pattern(50'000, 3),      // literals only
      Bytes(text.begin(), text.end()),  // counts past 8000h: the tree is rebuilt
      Raw720(),
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.size());
    const Bytes packed = writers::LzhufEncode(in);
    const auto out = LzhufDecode(packed, 8U << 20);
    EXPECT_EQ(out.status, LzhufStatus::kOk);
    EXPECT_EQ(out.bytes, in);
  }
  // Runs pack to matches: 100,000 zeros take a few hundred bytes.
  EXPECT_LT(writers::LzhufEncode(Bytes(100'000, 0)).size(), 3000U);
  // A stream cut short unpacks to a part of what it held; the bound holds.
  const Bytes packed = writers::LzhufEncode(Raw720());
  const auto part = LzhufDecode(std::span(packed).first(packed.size() / 2), 8U << 20);
  EXPECT_LT(part.bytes.size(), Raw720().size());
  EXPECT_TRUE(std::equal(part.bytes.begin(), part.bytes.end(), Raw720().begin()));
  const auto capped = LzhufDecode(packed, 1000);
  EXPECT_EQ(capped.status, LzhufStatus::kTooLong);
  EXPECT_EQ(capped.bytes.size(), 1000U);
}

TEST(RecordedImages, ReadBackAsTheRawImageWithTheirBadSectorsUnreadable) {
  const Bytes& raw = Raw720();
  struct Case {
    const char* what;
    bool teledisk;
    bool compress;
  };
  const Case cases[] = {
      {"IMD", false, false},
      {"IMD with fill records", false, true},
      {"TD0", true, false},
      {"TD0 with advanced compression", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writers::ContainerOptions o;
    o.layout = writers::LayoutOfSize(raw.size());
    o.compress = c.compress;
    o.badSectors = {40, 700};
    o.missingSectors = {41};
    const Bytes file = c.teledisk ? writers::WriteTd0(raw, o) : writers::WriteImd(raw, o);
    EXPECT_TRUE(c.teledisk ? LooksLikeTd0(file) : LooksLikeImd(file));
    const LaidOut laid = c.teledisk ? ReadTd0(file) : ReadImd(file);
    ASSERT_TRUE(laid.image) << laid.error;
    ASSERT_EQ(laid.image->bytes.size(), raw.size());
    EXPECT_EQ(Unreadable(*laid.image), (std::vector<std::uint32_t>{40, 41, 700}));
    // Every other sector is the raw image's.
    SectorImageSource source(*laid.image);
    Bytes sector(512);
    for (std::uint32_t s = 0; s < raw.size() / 512; ++s) {
      const Status got = source.ReadAt(std::uint64_t{s} * 512, sector);
      if (s == 40 || s == 41 || s == 700) {
        EXPECT_EQ(got, Status::kBadSector) << s;
        continue;
      }
      ASSERT_EQ(got, Status::kOk) << s;
      ASSERT_TRUE(std::equal(sector.begin(), sector.end(), raw.begin() + std::ptrdiff_t{s} * 512)) << s;
    }
    if (c.compress) {
      EXPECT_LT(file.size(), raw.size() / 2);
    }
  }
}

TEST(RecordedImages, DamageIsNamed) {
  const Bytes& raw = Raw720();
  writers::ContainerOptions o;
  o.layout = writers::LayoutOfSize(raw.size());
  const Bytes imd = writers::WriteImd(raw, o);
  const Bytes td0 = writers::WriteTd0(raw, o);
  // The offset of the first track record of each: after the comment's
  // 1Ah, and after the header and the comment block.
  const std::size_t imdTrack =
      static_cast<std::size_t>(std::find(imd.begin(), imd.end(), 0x1A) - imd.begin()) + 1;
  const std::size_t td0Track = 12 + 10 + (td0[14] | (td0[15] << 8));
  struct Case {
    const char* what;
    bool teledisk;
    std::function<void(Bytes&)> edit;
    const char* error;  // a part of the reason; empty: read, with sector 0 unreadable
  };
  const std::vector<Case> cases = {
      {"IMD cut off", false, [](Bytes& b) { b.resize(b.size() / 2); }, "cut off"},
      {"IMD without the comment's end", false, [](Bytes& b) { b.resize(40); }, "no end"},
      {"IMD with a record of type 9", false, [&](Bytes& b) { b[imdTrack + 5 + 9] = 9; }, "type 9"},
      {"IMD with mode 7", false, [&](Bytes& b) { b[imdTrack] = 7; }, "mode 7"},
      {"TD0 header CRC", true, [](Bytes& b) { b[5] ^= 1; }, "CRC of its header"},
      {"TD0 comment CRC", true, [](Bytes& b) { b[12 + 10] ^= 1; }, "CRC of its comment"},
      {"TD0 track header CRC", true, [&](Bytes& b) { b[td0Track + 1] ^= 1; }, "CRC of the header of track 0"},
      {"TD0 without its end mark", true, [](Bytes& b) { b.pop_back(); }, "no end mark"},
      {"TD0 packed by 1.x", true,
       [](Bytes& b) {
         b[0] = 't';
         b[1] = 'd';
         b[4] = 15;
         const auto crc = Crc16A097(std::span(b).first(10));
         b[10] = static_cast<std::uint8_t>(crc);
         b[11] = static_cast<std::uint8_t>(crc >> 8);
       },
       "Teledisk 1.5"},
      // A sector whose data does not match its CRC is a bad sector.
      {"TD0 sector data", true, [&](Bytes& b) { b[td0Track + 4 + 6 + 3 + 17] ^= 0xFF; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = c.teledisk ? td0 : imd;
    c.edit(file);
    const LaidOut laid = c.teledisk ? ReadTd0(file) : ReadImd(file);
    if (*c.error == 0) {
      ASSERT_TRUE(laid.image) << laid.error;
      EXPECT_EQ(Unreadable(*laid.image), std::vector<std::uint32_t>{0});
      continue;
    }
    EXPECT_FALSE(laid.image);
    EXPECT_NE(laid.error.find(c.error), std::string::npos) << laid.error;
  }
}

TEST(ForeignFormats, AreNamedWithWhatToConvertThemTo) {
  struct Case {
    std::string head;
    std::uint64_t size;
    const char* named;  // empty: not claimed
  };
  Bytes dmk(16, 0);
  dmk[1] = 40;  // tracks
  dmk[2] = 0x00;
  dmk[3] = 0x19;  // 6,400 bytes a track
  const std::vector<Case> cases = {
      {"7z\xBC\xAF\x27\x1C", 1000, "7z"},
      {"HXCPICFE", 1000, "HFE"},
      {"SCP\x19", 1000, "SCP"},
      {"86BF", 1000, "86F"},
      {std::string(dmk.begin(), dmk.end()), 16 + 40 * 2 * 6400, "DMK"},
      {std::string(dmk.begin(), dmk.end()), 1000, ""},  // a header of no file's size
      {std::string("\xEB\x3C\x90MSDOS5.0"), 1'474'560, ""},
  };
  for (const auto& c : cases) {
    const Bytes head(c.head.begin(), c.head.end());
    const auto named = ForeignFormat(head, c.size);
    if (*c.named == 0) {
      EXPECT_FALSE(named) << *named;
    } else {
      ASSERT_TRUE(named) << c.named;
      EXPECT_NE(named->find(c.named), std::string::npos) << *named;
      EXPECT_TRUE(named->find("convert") != std::string::npos || named->find("unpack") != std::string::npos)
          << *named;
    }
  }
}

}  // namespace
}  // namespace fi::fat
