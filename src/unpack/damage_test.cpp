// Every kind of damage the decoders find, each with the reason floppy-pak
// prints for it: small members, which decode through the plain steps, and
// the same damage deep in large members, where the fast loops meet it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "unpack/test_support.hpp"

namespace fi::unpack {
namespace {

using testing::BitWriter;
using testing::Bytes;
using testing::Decode;
using testing::Description;

std::vector<unsigned> Lengths(unsigned count, unsigned bits) { return std::vector<unsigned>(count, bits); }

// Implode tree descriptions: the literal tree first where there is one, then
// the length and the distance tree.
BitWriter Trees(const std::vector<std::vector<unsigned>>& trees) {
  BitWriter w;
  for (const auto& t : trees) w.Bytes8(Description(t));
  return w;
}

// Follower sets for the bytes 255 down to 0, all empty but byte 0's.
BitWriter Sets(const Bytes& followersOfZero) {
  BitWriter w;
  for (int c = 255; c > 0; --c) w.Bits(0, 6);
  w.Bits(static_cast<unsigned>(followersOfZero.size()), 6).Bytes8(followersOfZero);
  return w;
}

struct Case {
  const char* what;
  unsigned method;
  std::uint16_t flags;
  Bytes packed;
  std::uint32_t size;
  const char* reason;
};

std::vector<Case> Cases() {
  const auto flat = Lengths(64, 6);
  const auto half = Lengths(32, 6);  // codes that begin with a 1 bit lead nowhere
  std::vector<Case> cases;
  // Explode: descriptions the DOS node tree refused.
  cases.push_back({"more bit lengths than symbols", 6, 0, Bytes{0x04, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5}, 10,
                   reason::kTooManyLengths});
  cases.push_back({"three codes of one bit", 6, 0, Bytes{0x00, 0x20}, 10, reason::kOverFullTree});
  cases.push_back(
      {"a 1-bit code after one of 2 bits", 6, 0, Trees({{2, 1}}).Finish(), 10, reason::kCodeInsideLonger});
  cases.push_back({"64 codes of 8 bits", 6, 0, Trees({Lengths(64, 8)}).Finish(), 10, reason::kTooManyNodes});
  // Explode: codes that lead to an empty slot, after a few good symbols and
  // after many, in a small member and in a large one.
  for (const unsigned good : {3u, 3000u}) {
    const std::uint32_t size = good < 100 ? 100 : 20'000;
    BitWriter literal = Trees({Lengths(256, 9), flat, flat});
    for (unsigned i = 0; i < good; ++i) literal.Bits(1, 1).Code(i % 256, 9);
    literal.Bits(1, 1).Code(1, 1).Bytes8(Bytes(40, 0));
    cases.push_back({"literal code", 6, 4, literal.Finish(), size, reason::kBadLiteralCode});

    BitWriter distance = Trees({flat, half});
    for (unsigned i = 0; i < good; ++i) distance.Bits(1, 1).Bits(i, 8);
    distance.Bits(0, 1).Bits(5, 6).Code(1, 1).Bytes8(Bytes(40, 0));
    cases.push_back({"distance code", 6, 0, distance.Finish(), size, reason::kBadDistanceCode});

    BitWriter length = Trees({half, flat});
    for (unsigned i = 0; i < good; ++i) length.Bits(1, 1).Bits(i, 8);
    length.Bits(0, 1).Bits(5, 6).Code(7, 6).Code(1, 1).Bytes8(Bytes(40, 0));
    cases.push_back({"length code", 6, 0, length.Finish(), size, reason::kBadLengthCode});

    // Unreduce: after 0 the set of Q, R, S; after Q no set, a plain byte.
    BitWriter index = Sets({'Q', 'R', 'S'});
    for (unsigned i = 0; i < good; ++i) index.Bits(0, 1).Bits(0, 2).Bits(0, 8);
    index.Bits(0, 1).Bits(3, 2).Bytes8(Bytes(40, 0));
    cases.push_back(
        {"follower index", 2, 0, index.Finish(), good < 100 ? 100u : 64u * 1024, reason::kFollowerPastCount});
  }
  {
    BitWriter w;
    w.Bits(33, 6).Bytes8(Bytes(33, 1));
    cases.push_back({"33 followers", 3, 0, w.Finish(), 10, reason::kFollowerSetTooLarge});
  }
  // Unshrink.
  {
    BitWriter w;
    w.Bits('A', 9);
    for (unsigned size = 9; size < 14; ++size) w.Bits(256, size).Bits(1, size);
    cases.push_back({"code size 14", 1, 0, w.Finish(), 10, reason::kCodeSizeTooLarge});
  }
  cases.push_back({"256 then 3", 1, 0, BitWriter().Bits('A', 9).Bits(256, 9).Bits(3, 9).Finish(), 10,
                   reason::kBadControlCode});
  cases.push_back({"a code defined on itself", 1, 0,
                   BitWriter().Bits(257, 9).Bits('A', 9).Bits(257, 9).Finish(), 100, reason::kCodeLoop});
  // 259 is cleared while it is the previous code; the code defined next
  // hangs below it, and its chain runs out without a first byte.
  cases.push_back({"a chain through a cleared code", 1, 0,
                   BitWriter()
                       .Bits('A', 9)
                       .Bits('B', 9)
                       .Bits('C', 9)
                       .Bits('D', 9)
                       .Bits(259, 9)
                       .Bits(256, 9)
                       .Bits(2, 9)
                       .Bits('E', 9)
                       .Bits(257, 9)
                       .Finish(),
                   100, reason::kUndefinedCode});
  // Every method: data that ends long before the member's size, and data
  // that runs past it.
  const Bytes implodeA = Trees({flat, flat}).Bits(1, 1).Bits('A', 8).Finish();
  cases.push_back({"imploded, 1 byte of 2 GB", 6, 0, implodeA, 0x7FFFFFFF, reason::kDataCutShort});
  cases.push_back(
      {"reduced, 1 byte of 2 GB", 5, 0, Sets({}).Bits('A', 8).Finish(), 0x7FFFFFFF, reason::kDataCutShort});
  {
    // The filler reads as code 511, here the code about to be defined and
    // then a defined one: the filler limit ends it.
    BitWriter w;
    w.Bits('A', 9);
    for (int i = 0; i < 254; ++i) w.Bits('B', 9);
    cases.push_back({"shrunk, 255 codes of 2 GB", 1, 0, w.Finish(), 0x7FFFFFFF, reason::kDataCutShort});
  }
  cases.push_back({"imploded, size 0", 6, 0, implodeA, 0, reason::kPastSize});
  cases.push_back(
      {"a copy past the size", 6, 0,
       Trees({flat, flat}).Bits(1, 1).Bits('A', 8).Bits(0, 1).Bits(0, 6).Code(63, 6).Code(55, 6).Finish(), 5,
       reason::kPastSize});
  return cases;
}

TEST(DamageReasons, EachDamageSaysWhatWasWrong) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.what) + ", size " + std::to_string(c.size));
    const testing::Decoded d = Decode(c.method, c.flags, c.packed, c.size);
    EXPECT_EQ(d.status, Status::kCorrupt);
    EXPECT_STREQ(d.status.Reason(), c.reason);
  }
}

TEST(DamageReasons, StatusesWithoutAReasonSayTheirKind) {
  EXPECT_STREQ(Status(Status::kCrcMismatch).Reason(), "CRC-32 mismatch");
  EXPECT_STREQ(Status(Status::kCorrupt).Reason(), "damaged archive");
  // A reason never makes two statuses of one kind differ.
  EXPECT_EQ(Status::Corrupt(reason::kCodeLoop), Status::Corrupt(reason::kBadLengthCode));
  EXPECT_EQ(Status::Corrupt(reason::kCodeLoop), Status::kCorrupt);
}

}  // namespace
}  // namespace fi::unpack
