#include "unpack/explode.hpp"

#include <gtest/gtest.h>

#include "unpack/test_support.hpp"

namespace fi::unpack {
namespace {

using testing::BitWriter;
using testing::Bytes;
using testing::Decode;

// Decodes symbols from `stream` with the tree described by `description`.
std::vector<int> DecodeWith(const Bytes& description, unsigned symbols, const BitWriter& stream, int count,
                            Status* built = nullptr) {
  BitWriter w;
  w.Bytes8(description);
  const Bytes streamBytes = stream.Finish();
  w.Bytes8(streamBytes);
  const Bytes bytes = w.Finish();
  MemoryFeed feed(bytes);
  PackedSource source(feed);
  BitReader bits(source);
  CodeTree tree(symbols);
  const Status st = tree.Read(bits);
  if (built) *built = st;
  std::vector<int> out;
  if (st != Status::kOk) return out;
  for (int i = 0; i < count; ++i) out.push_back(tree.Decode(bits));
  return out;
}

TEST(ExplodeTrees, SixtyFourSymbolsOfLengthSix) {
  const Bytes desc = {0x03, 0xF5, 0xF5, 0xF5, 0xF5};
  const auto syms = DecodeWith(desc, 64, BitWriter().Code(0, 6).Code(63, 6).Code(0b000101, 6), 3);
  EXPECT_EQ(syms, (std::vector<int>{63, 0, 58}));
}

TEST(ExplodeTrees, FiveSymbolsGetTheDescribedCodes) {
  const Bytes desc = {0x01, 0x21, 0x12};
  BitWriter s;
  s.Code(0b11, 2).Code(0b10, 2).Code(0b01, 2).Code(0b001, 3).Code(0b000, 3);
  EXPECT_EQ(DecodeWith(desc, 64, s, 5), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ExplodeTrees, UndefinedCodesDecodeToNothing) {
  // A code the description left undefined cannot be decoded (damage_test.cpp
  // has the descriptions that do not build).
  Status st = Status::kOk;
  EXPECT_EQ(DecodeWith({0x00, 0x01}, 64, BitWriter().Code(0b11, 2), 1, &st), (std::vector<int>{-1}));
  EXPECT_EQ(st, Status::kOk);
}

// A member stream with flat trees: every length and distance symbol 6 bits,
// every literal 8 bits, so symbol s is coded as (symbols - 1 - s).
class ImplodeWriter {
 public:
  explicit ImplodeWriter(std::uint16_t flags) : flags_(flags) {
    if (Literals()) {
      w_.Bits(0x0F, 8);
      for (int i = 0; i < 16; ++i) w_.Bits(0xF7, 8);
    }
    for (int t = 0; t < 2; ++t) w_.Bytes8({0x03, 0xF5, 0xF5, 0xF5, 0xF5});
  }
  bool Literals() const { return (flags_ & 4) != 0; }
  unsigned LowBits() const { return (flags_ & 2) ? 7 : 6; }
  unsigned MinMatch() const { return Literals() ? 3 : 2; }
  ImplodeWriter& Literal(std::uint8_t b) {
    w_.Bits(1, 1);
    if (Literals()) {
      w_.Code(255u - b, 8);
    } else {
      w_.Bits(b, 8);
    }
    return *this;
  }
  ImplodeWriter& Copy(unsigned distance, unsigned length) {
    const unsigned d = distance - 1;
    w_.Bits(0, 1).Bits(d & ((1u << LowBits()) - 1), LowBits()).Code(63 - (d >> LowBits()), 6);
    const unsigned l = length - MinMatch();
    if (l >= 63) {
      w_.Code(0, 6).Bits(l - 63, 8);
    } else {
      w_.Code(63 - l, 6);
    }
    return *this;
  }
  Bytes Finish() const { return w_.Finish(); }

 private:
  std::uint16_t flags_;
  BitWriter w_;
};

TEST(Explode, AllFourFlagCombinations) {
  for (std::uint16_t flags : {0, 2, 4, 6}) {
    ImplodeWriter w(flags);
    const unsigned longest = 63 + 255 + w.MinMatch();
    EXPECT_EQ(longest, (flags & 4) ? 321u : 320u);
    const unsigned far = (flags & 2) ? 8000 : 4000;  // before the first byte
    w.Literal('A').Copy(1, longest).Literal(0xC3).Copy(far, 5).Copy(2, 4);
    Bytes expected(1 + longest, 'A');
    expected.push_back(0xC3);
    expected.insert(expected.end(), 5, 0);
    expected.insert(expected.end(), {0, 0, 0, 0});
    const auto d = Decode(6, flags, w.Finish(), static_cast<std::uint32_t>(expected.size()));
    EXPECT_EQ(d.status, Status::kOk) << flags;
    EXPECT_EQ(d.out, expected) << flags;
  }
}

TEST(Explode, CopyReachingBackAcrossTheWindowAndRawLiteralsLsbFirst) {
  ImplodeWriter w(0);
  w.Literal('x').Literal('y').Copy(2, 3);
  const auto d = Decode(6, 0, w.Finish(), 5);
  EXPECT_EQ(d.out, Bytes({'x', 'y', 'x', 'y', 'x'}));
  // Without the literal tree the byte is the next 8 stream bits, low bit first.
  BitWriter raw;
  raw.Bytes8({0x03, 0xF5, 0xF5, 0xF5, 0xF5, 0x03, 0xF5, 0xF5, 0xF5, 0xF5}).Bits(1, 1).Bits(0x81, 8);
  EXPECT_EQ(Decode(6, 0, raw.Finish(), 1).out, Bytes({0x81}));
}

TEST(Explode, SizeZeroStillDecodesOneUnit) {
  ImplodeWriter w(0);
  w.Literal('A');
  const auto d = Decode(6, 0, w.Finish(), 0);
  // The unit yields a byte beyond the member: damage, and nothing written.
  EXPECT_EQ(d.status, Status::kCorrupt);
  EXPECT_TRUE(d.out.empty());
}

TEST(Explode, CopyPastTheSizeIsCorruptAndNotWritten) {
  ImplodeWriter w(0);
  w.Literal('A').Copy(1, 10);
  const auto d = Decode(6, 0, w.Finish(), 5);
  EXPECT_EQ(d.status, Status::kCorrupt);
  EXPECT_EQ(d.out, Bytes(5, 'A'));
}

TEST(Explode, ShortDataClaimingGigabytesStopsAfterSixteenFillerBytes) {
  // FFh filler decodes as literals for ever without the bound.
  ImplodeWriter w(0);
  w.Literal('A');
  const auto d = Decode(6, 0, w.Finish(), 0x7FFFFFFF);
  EXPECT_EQ(d.status, Status::kCorrupt);
  EXPECT_EQ(d.filler, 17u);
  EXPECT_LT(d.out.size(), 100u);
}

}  // namespace
}  // namespace fi::unpack
