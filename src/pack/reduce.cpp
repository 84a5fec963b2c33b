#include "pack/reduce.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>

#include "pack/bit_writer.hpp"
#include "pack/match_finder.hpp"
#include "unpack/decoders.hpp"

namespace fi::pack {

namespace {

constexpr std::uint8_t kMarker = 0x90;
constexpr int kMaxFollowers = 32;

// The unreducer's width of an index into a set of n followers.
int FollowerIndexBits(int n) { return static_cast<int>(unpack::FollowerIndexBits(static_cast<unsigned>(n))); }

// The repeats are coded in the byte stream itself: 90h, then V (the top
// bits of distance - 1 above the length - 3 field), an extra length byte when
// the field is full, and the low byte of distance - 1. V must not be 0,
// which would read as a literal 90h, so three-byte repeats need a distance
// above 256.
// How often each byte is fed after each other: the unreducer predicts each
// fed byte from the one fed before it (the marker and the repeat bytes
// included), starting from 0.
using PairCounts = std::vector<std::array<std::uint32_t, 256>>;

class FedWriter {
 public:
  FedWriter(Output& out, PairCounts& counts) : out_(out), counts_(counts) { block_.reserve(kBlock + 8); }
  void Put(std::uint8_t x) {
    ++counts_[last_][x];
    last_ = x;
    block_.push_back(x);
    if (block_.size() >= kBlock) Finish();
  }
  void Finish() {
    if (!block_.empty()) out_.Write(block_);
    block_.clear();
  }

 private:
  static constexpr std::size_t kBlock = 16 * 1024;
  Output& out_;
  PairCounts& counts_;
  std::vector<std::uint8_t> block_;
  std::uint8_t last_ = 0;
};

void FeedBytes(Input& in, int factor, FedWriter& fed) {
  const int shift = 8 - factor;
  const std::size_t fieldMax = (std::size_t{1} << shift) - 1;
  const std::size_t maxDistance = std::size_t{256} << factor;
  const std::size_t maxLength = fieldMax + 255 + 3;
  // Three-byte repeats cost as many fed bytes as the three literals and code
  // worse, so the shortest repeat worth sending is four bytes.
  constexpr std::size_t kMinLength = 4;

  in.Rewind();
  Window w(in, maxDistance, maxLength + 8);
  MatchFinder finder(w, maxDistance, maxLength, 128);
  std::optional<Match> ahead;
  std::uint64_t pos = 0;
  for (;;) {
    w.Reach(pos);
    if (pos >= w.End()) break;
    const Match here = ahead ? *ahead : finder.Longest(pos);
    ahead.reset();
    finder.Insert(pos);
    if (here.length >= kMinLength) {
      // One step of lazy matching: a longer repeat one byte on wins.
      const Match next = pos + 1 < w.End() ? finder.Longest(pos + 1, here.length) : Match{};
      if (next.length <= here.length) {
        const std::size_t field = std::min(here.length - 3, fieldMax);
        const std::size_t high = (here.distance - 1) >> 8;
        fed.Put(kMarker);
        fed.Put(static_cast<std::uint8_t>((high << shift) | field));
        if (field == fieldMax) fed.Put(static_cast<std::uint8_t>(here.length - 3 - fieldMax));
        fed.Put(static_cast<std::uint8_t>((here.distance - 1) & 0xFF));
        const std::uint64_t end = pos + here.length;
        for (++pos; pos < end; ++pos) finder.Insert(pos);
        continue;
      }
      ahead = next;
    }
    fed.Put(w[pos]);
    if (w[pos] == kMarker) fed.Put(0);
    ++pos;
  }
  fed.Finish();
}

struct FollowerSet {
  std::vector<std::uint8_t> bytes;
  std::array<int, 256> index{};  // -1 when the byte is not in the set
  int indexBits = 0;
};

}  // namespace

void Reduce(Input& in, int factor, Output& out) {
  assert(factor >= 1 && factor <= 4);
  PairCounts counts(256);
  for (auto& row : counts) row.fill(0);
  SpillBuffer fed;
  {
    FedWriter writer(fed, counts);
    FeedBytes(in, factor, writer);
  }

  std::vector<FollowerSet> sets(256);
  // The size of the whole output in bits: the set counts, then each set's
  // bytes and the bytes that follow it as coded under it.
  std::uint64_t announced = 256 * 6;
  for (int c = 0; c < 256; ++c) {
    // The bytes that follow c, most frequent first, the smaller byte first
    // among equals; those that never follow it cannot be in its set.
    const auto& row = counts[c];
    std::vector<std::uint8_t> order;
    for (int x = 0; x < 256; ++x) {
      if (row[x] > 0) order.push_back(static_cast<std::uint8_t>(x));
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return row[a] > row[b]; });
    std::uint64_t total = 0;
    for (const std::uint8_t x : order) total += row[x];
    // Cost in bits of the set's description plus every byte that follows c.
    std::uint64_t bestCost = total * 8;
    int bestN = 0;
    std::uint64_t inside = 0;
    for (int n = 1; n <= kMaxFollowers && n <= static_cast<int>(order.size()); ++n) {
      inside += row[order[n - 1]];
      const std::uint64_t cost =
          8 * static_cast<std::uint64_t>(n) + inside * (1 + FollowerIndexBits(n)) + (total - inside) * 9;
      if (cost < bestCost) {
        bestCost = cost;
        bestN = n;
      }
    }
    sets[c].bytes.assign(order.begin(), order.begin() + bestN);
    sets[c].index.fill(-1);
    for (int i = 0; i < bestN; ++i) sets[c].index[order[i]] = i;
    sets[c].indexBits = bestN > 0 ? FollowerIndexBits(bestN) : 0;
    announced += bestCost;
  }

  out.Announce((announced + 7) / 8);

  BitWriter bits(out);
  for (int c = 255; c >= 0; --c) {
    bits.Put(static_cast<std::uint32_t>(sets[c].bytes.size()), 6);
    for (const std::uint8_t b : sets[c].bytes) bits.Put(b, 8);
  }
  fed.Rewind();
  std::vector<std::uint8_t> block(64 * 1024);
  std::uint8_t last = 0;
  for (std::size_t n = fed.Read(block); n > 0; n = fed.Read(block)) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t x = block[i];
      const FollowerSet& set = sets[last];
      if (set.bytes.empty()) {
        bits.Put(x, 8);
      } else if (set.index[x] >= 0) {
        bits.Put(static_cast<std::uint32_t>(set.index[x]) << 1, 1 + set.indexBits);
      } else {
        bits.Put(1U | (std::uint32_t{x} << 1), 9);
      }
      last = x;
    }
  }
  bits.Finish();
}
}  // namespace fi::pack
