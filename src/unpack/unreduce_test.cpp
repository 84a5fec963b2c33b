#include <gtest/gtest.h>

#include "unpack/test_support.hpp"

namespace fi::unpack {
namespace {

using testing::BitWriter;
using testing::Bytes;
using testing::Decode;

// Follower sets for c = 255 down to 0; `sets[c]` lists the followers of c.
BitWriter WithSets(const std::vector<std::pair<unsigned, Bytes>>& sets = {}) {
  BitWriter w;
  for (int c = 255; c >= 0; --c) {
    const Bytes* mine = nullptr;
    for (const auto& s : sets) {
      if (s.first == static_cast<unsigned>(c)) mine = &s.second;
    }
    w.Bits(mine ? static_cast<unsigned>(mine->size()) : 0, 6);
    if (mine) w.Bytes8(*mine);
  }
  return w;
}

TEST(Unreduce, MarkerPairsAndCopies) {
  struct Case {
    const char* what;
    unsigned method;
    Bytes fed;
    Bytes expected;
  };
  const Case cases[] = {
      {"90h 00 is a plain 90h", 2, {'A', 0x90, 0x00, 'B'}, {'A', 0x90, 'B'}},
      {"method 2: 90h 7Fh 05h 00h is 135 copies from distance 1",
       2,
       {'X', 0x90, 0x7F, 0x05, 0x00},
       Bytes(136, 'X')},
      {"copies before the first byte give zeros", 3, {0x90, 0x01, 0x09}, Bytes(4, 0)},
      // Method 5: the top four bits of V are the high byte of distance - 1.
      {"method 5 distance from V", 5, {'A', 'B', 'C', 0x90, 0x11, 0x00}, {'A', 'B', 'C', 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto d =
        Decode(c.method, 0, WithSets().Bytes8(c.fed).Finish(), static_cast<std::uint32_t>(c.expected.size()));
    EXPECT_EQ(d.status, Status::kOk) << c.what;
    EXPECT_EQ(d.out, c.expected) << c.what;
  }
}

TEST(Unreduce, FollowerSetsSelectByIndexAndEmptySetsReadPlainLiterals) {
  // last starts at 0: its set {Q, R, S} is used with a flag bit and a 2-bit
  // index; Q's set is empty, so the next byte is 8 bits with no flag.
  BitWriter w = WithSets({{0, {'Q', 'R', 'S'}}});
  w.Bits(0, 1).Bits(0, 2).Bits('Z', 8);
  auto d = Decode(2, 0, w.Finish(), 2);
  EXPECT_EQ(d.status, Status::kOk);
  EXPECT_EQ(d.out, Bytes({'Q', 'Z'}));

  BitWriter flagged = WithSets({{0, {'Q', 'R', 'S'}}});
  flagged.Bits(1, 1).Bits('M', 8);
  d = Decode(2, 0, flagged.Finish(), 1);
  EXPECT_EQ(d.out, Bytes({'M'}));
}

TEST(Unreduce, FollowerIndexBits) {
  const std::pair<unsigned, unsigned> table[] = {{1, 1}, {2, 1},  {3, 2},  {4, 2},  {5, 3}, {8, 3},
                                                 {9, 4}, {16, 4}, {17, 5}, {32, 5}, {33, 6}};
  for (auto [n, bits] : table) EXPECT_EQ(FollowerIndexBits(n), bits) << n;
}

}  // namespace
}  // namespace fi::unpack
