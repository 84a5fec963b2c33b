// The fast decoders against the reference ones on real encoded members and
// on damaged copies of them: same bytes in the same writes, same status,
// same packed bytes consumed, same filler, same progress moments.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pack/encode.hpp"
#include "unpack/reference/decoder_trace.hpp"
#include "unpack/test_support.hpp"

namespace fi::unpack {
namespace {

using testing::Bytes;
using testing::Description;

Bytes Sample(std::size_t size, unsigned kind) {
  Bytes out;
  std::uint32_t r = 12345 + kind;
  const std::string words[] = {"Drache ", "Diskette ", "Laufwerk ", "Turm\r\n", "und ", "Gold "};
  while (out.size() < size) {
    r = r * 1103515245 + 12345;
    switch (kind) {
      case 0:  // text
        out.insert(out.end(), words[(r >> 16) % 6].begin(), words[(r >> 16) % 6].end());
        break;
      case 1:  // runs with noise between them
        out.insert(out.end(), 3 + (r >> 20) % 400, static_cast<std::uint8_t>(r >> 8));
        out.push_back(static_cast<std::uint8_t>(r >> 13));
        break;
      default:  // noise
        out.push_back(static_cast<std::uint8_t>(r >> 16));
        break;
    }
  }
  out.resize(size);
  return out;
}

struct Case {
  std::string what;
  trace::Run run;
  Bytes packed;
};

// Every method on a mixed sample, then damaged: cut short, bytes changed,
// a size too large or too small, a disk that fills up, tables refused.
std::vector<Case> Cases() {
  Bytes data = Sample(90'000, 0);
  const Bytes runs = Sample(50'000, 1);
  const Bytes noise = Sample(30'000, 2);
  data.insert(data.end(), runs.begin(), runs.end());
  data.insert(data.end(), noise.begin(), noise.end());
  const auto size = static_cast<std::uint32_t>(data.size());
  const pack::Method methods[] = {
      pack::Method::kShrink,    pack::Method::kReduce1,      pack::Method::kReduce2,
      pack::Method::kReduce3,   pack::Method::kReduce4,      pack::Method::kImplode4k,
      pack::Method::kImplode8k, pack::Method::kImplode4kLit, pack::Method::kImplode8kLit};
  std::vector<Case> cases;
  for (const auto m : methods) {
    const pack::EncodedMember e = pack::EncodeMember(data, m);
    const std::string name(pack::MethodName(m));
    trace::Run base{e.method, e.flags, size, {}};
    cases.push_back({name + " whole", base, e.data});
    auto chopped = base;
    chopped.chunks = {1, 5, 61'440, 13, 0};
    cases.push_back({name + " in small chunks", chopped, e.data});
    chopped.chunks = {7};
    cases.push_back({name + " in chunks of 7", chopped, e.data});
    for (const std::size_t cut : {e.data.size() / 3, e.data.size() - 1, std::size_t{20}}) {
      Bytes shorter(e.data.begin(), e.data.begin() + static_cast<std::ptrdiff_t>(cut));
      cases.push_back({name + " cut at " + std::to_string(cut), chopped, shorter});
    }
    for (const std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{40}, e.data.size() / 2}) {
      Bytes damaged = e.data;
      damaged[at] ^= 0x5A;
      cases.push_back({name + " changed at " + std::to_string(at), base, damaged});
    }
    auto larger = base;
    larger.size = size + 5000;
    cases.push_back({name + " size too large", larger, e.data});
    auto smaller = base;
    smaller.size = size - 777;
    cases.push_back({name + " size too small", smaller, e.data});
    auto zero = base;
    zero.size = 0;
    cases.push_back({name + " size 0", zero, e.data});
    auto disk = base;
    disk.diskRoom = 70'000;
    cases.push_back({name + " disk full", disk, e.data});
    auto tables = base;
    tables.tableLimit = 9000;
    cases.push_back({name + " tables refused", tables, e.data});
  }
  return cases;
}

TEST(FastDecoders, AgreeWithTheReferenceOnWholeAndDamagedMembers) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const trace::Trace fast = trace::Decode(c.run, c.packed, true);
    const trace::Trace reference = trace::Decode(c.run, c.packed, false);
    EXPECT_EQ(fast.status, reference.status);
    EXPECT_EQ(fast.bytes, reference.bytes);
    EXPECT_EQ(fast.writes, reference.writes);
    EXPECT_EQ(fast.crc, reference.crc);
    EXPECT_EQ(fast.consumed, reference.consumed);
    EXPECT_EQ(fast.filler, reference.filler);
    EXPECT_EQ(fast.chunkCounts, reference.chunkCounts);
    EXPECT_EQ(fast.tablesPeak, reference.tablesPeak);
    EXPECT_EQ(fast.tablesHeld, 0u);
  }
}

TEST(FastDecoders, AgreeWithTheReferenceOnNoise) {
  // Random bytes as packed data: trees that do not fit, empty slots, codes
  // that loop, follower indexes past the count, filler up to its limit.
  std::uint32_t r = 99;
  for (int i = 0; i < 300; ++i) {
    Bytes packed(5 + i * 7 % 400);
    for (auto& b : packed) {
      r = r * 1664525 + 1013904223;
      b = static_cast<std::uint8_t>(r >> 24);
    }
    // Descriptions that build: 64 codes of 6 bits for both small trees.
    if (i % 3 == 0)
      packed.insert(packed.begin(), {0x03, 0xF5, 0xF5, 0xF5, 0xF5, 0x03, 0xF5, 0xF5, 0xF5, 0xF5});
    const unsigned method = 1 + static_cast<unsigned>(i) % 6;
    trace::Run run{method, static_cast<std::uint16_t>((i / 6) % 2 * 2), 4000u * static_cast<unsigned>(i % 5),
                   i % 2 ? std::vector<std::size_t>{3, 11} : std::vector<std::size_t>{}};
    SCOPED_TRACE(i);
    EXPECT_EQ(trace::Decode(run, packed, true), trace::Decode(run, packed, false));
  }
}

TEST(FastDecoders, BuildTheSameTreesAsTheReference) {
  // The two builders share nothing, so each of these would show a fault in
  // either: which descriptions build, and what the codes they build decode.
  const auto lengths = [](std::initializer_list<std::pair<unsigned, unsigned>> runs) {
    std::vector<unsigned> v;
    for (const auto& [count, bits] : runs) v.insert(v.end(), count, bits);
    return v;
  };
  const std::vector<unsigned> flat = lengths({{64, 6}});
  struct Tree {
    const char* what;
    std::vector<unsigned> small;     // length and distance trees
    std::vector<unsigned> literals;  // empty: two trees
  };
  // Codes are handed out from the longest upwards, so a tree that does not
  // fill its code space has its hole where the short codes would be.
  const Tree trees[] = {
      {"flat", flat, {}},
      {"flat with literals", flat, lengths({{256, 8}})},
      {"complete, 1 to 16 bits",
       lengths({{1, 1},
                {1, 2},
                {1, 3},
                {1, 4},
                {1, 5},
                {1, 6},
                {1, 7},
                {1, 8},
                {1, 9},
                {1, 10},
                {10, 15},
                {44, 16}}),
       {}},
      {"complete literals up to 16 bits", flat,
       lengths({{1, 1},
                {2, 3},
                {4, 5},
                {8, 7},
                {16, 9},
                {32, 11},
                {8, 12},
                {43, 13},
                {136, 14},
                {2, 15},
                {4, 16}})},
      {"incomplete: undefined codes", lengths({{16, 6}, {2, 2}}), lengths({{256, 9}})},
      {"one code of one bit", lengths({{1, 1}}), {}},
      {"inner nodes just enough", lengths({{64, 7}}), {}},
      {"one inner node too many", lengths({{64, 8}}), {}},
      {"many inner nodes too many", lengths({{64, 16}}), {}},
      {"literal tree short of inner nodes", flat, lengths({{256, 16}})},
      {"over-full at the last code", lengths({{3, 1}}), {}},
      {"over-full among long codes", lengths({{1, 1}, {2, 2}, {61, 12}}), {}},
  };
  for (const Tree& t : trees) {
    for (const std::uint16_t window : {0, 2}) {
      const std::uint16_t flags = static_cast<std::uint16_t>(window | (t.literals.empty() ? 0 : 4));
      Bytes packed = t.literals.empty() ? Bytes{} : Description(t.literals);
      for (int i = 0; i < 2; ++i) {
        const Bytes d = Description(t.small);
        packed.insert(packed.end(), d.begin(), d.end());
      }
      const Bytes tail = Sample(3000, 2);
      packed.insert(packed.end(), tail.begin(), tail.end());
      const trace::Run run{6, flags, 20'000, {}};
      SCOPED_TRACE(std::string(t.what) + (window ? ", 8 KB" : ", 4 KB"));
      const trace::Trace fast = trace::Decode(run, packed, true);
      const trace::Trace reference = trace::Decode(run, packed, false);
      EXPECT_EQ(fast.status, reference.status);
      EXPECT_EQ(fast.crc, reference.crc);
      EXPECT_EQ(fast.consumed, reference.consumed);
    }
  }
}

}  // namespace
}  // namespace fi::unpack
