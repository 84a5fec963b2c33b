#include <gtest/gtest.h>

#include "unpack/test_support.hpp"

namespace fi::unpack {
namespace {

using testing::BitWriter;
using testing::Bytes;
using testing::Decode;
using testing::ToBytes;

TEST(Unshrink, FirstCodeIsWrittenBeforeTheSizeTest) {
  const Bytes packed = BitWriter().Bits('A', 9).Bits('B', 9).Finish();
  const auto one = Decode(1, 0, packed, 1);
  EXPECT_EQ(one.status, Status::kOk);
  EXPECT_EQ(one.out, ToBytes("A"));
  // Size 0 still decodes the first code; the byte it yields lies beyond the
  // member, so the member cannot be sound.
  const auto none = Decode(1, 0, packed, 0);
  EXPECT_EQ(none.status, Status::kCorrupt);
  EXPECT_TRUE(none.out.empty());
}

TEST(Unshrink, FourWideningsTakeTheCodeSizeTo13) {
  BitWriter w;
  w.Bits('A', 9);
  for (unsigned size = 9; size < 13; ++size) w.Bits(256, size).Bits(1, size);
  w.Bits('B', 13).Bits(257, 13);  // 257 = "AB"
  const auto d = Decode(1, 0, w.Finish(), 4);
  EXPECT_EQ(d.status, Status::kOk);
  EXPECT_EQ(d.out, ToBytes("ABAB"));

  BitWriter five;
  five.Bits('A', 9);
  for (unsigned size = 9; size < 14; ++size) five.Bits(256, size).Bits(1, size);
  EXPECT_EQ(Decode(1, 0, five.Finish(), 10).status, Status::kCorrupt);
}

TEST(Unshrink, CodeAboutToBeDefinedIsUsableAtOnce) {
  // 257 is not defined yet when it arrives: previous string "A" + its first byte.
  const Bytes packed = BitWriter().Bits('A', 9).Bits(257, 9).Bits(258, 9).Finish();
  const auto d = Decode(1, 0, packed, 6);
  EXPECT_EQ(d.status, Status::kOk);
  EXPECT_EQ(d.out, ToBytes("AAAAAA"));  // A, AA, AAA
}

TEST(Unshrink, PartialClearReusesClearedCodesLowestFirstAndKeepsParents) {
  BitWriter w;
  w.Bits('A', 9).Bits('B', 9);  // 257 = AB
  w.Bits(257, 9);               // 258 = BA
  w.Bits('C', 9);               // 259 = ABC: 257 now has a child
  w.Bits(256, 9).Bits(2, 9);    // clears 258 and 259, keeps 257
  w.Bits('D', 9);               // 258 = CD, the lowest cleared code
  w.Bits(257, 9).Bits(258, 9);
  const auto d = Decode(1, 0, w.Finish(), 10);
  EXPECT_EQ(d.status, Status::kOk);
  EXPECT_EQ(d.out, ToBytes("ABABCDABCD"));
}

TEST(Unshrink, FullTableDecodesButDefinesNothingMore) {
  BitWriter w;
  w.Bits('A', 9);
  for (unsigned size = 9; size < 13; ++size) w.Bits(256, size).Bits(1, size);
  Bytes expected = ToBytes("A");
  // 7,935 literals define 257 to 8191, each "A" + the next literal.
  for (unsigned i = 0; i < 7935; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    w.Bits(static_cast<unsigned>(c), 13);
    expected.push_back(static_cast<std::uint8_t>(c));
  }
  w.Bits('Z', 13);   // would define an 8192nd code
  w.Bits(8191, 13);  // still the string the last AddCode gave it
  expected.push_back('Z');
  const char beforeLast = static_cast<char>('a' + 7933 % 26);
  const char last = static_cast<char>('a' + 7934 % 26);
  expected.push_back(static_cast<std::uint8_t>(beforeLast));
  expected.push_back(static_cast<std::uint8_t>(last));
  const auto d = Decode(1, 0, w.Finish(), static_cast<std::uint32_t>(expected.size()));
  EXPECT_EQ(d.status, Status::kOk);
  EXPECT_EQ(d.out, expected);
}

TEST(Unshrink, LoopFlushesWhatWasDecodedBeforeReporting) {
  const auto d = Decode(1, 0, BitWriter().Bits(257, 9).Bits('A', 9).Bits(257, 9).Finish(), 100);
  EXPECT_EQ(d.status, Status::kCorrupt);
  EXPECT_EQ(d.out, (Bytes{0x01, 'A'}));
}

TEST(Unshrink, ShortDataClaimingGigabytesEndsCorrupt) {
  BitWriter w;
  w.Bits('A', 9);
  for (unsigned code = 257; code <= 263; ++code) w.Bits(code, 9);
  const auto d = Decode(1, 0, w.Finish(), 0x7FFFFFFF);
  EXPECT_EQ(d.status, Status::kCorrupt);
  EXPECT_LE(d.filler, 18u);
  EXPECT_LT(d.out.size(), 100'000u);
}

}  // namespace
}  // namespace fi::unpack
