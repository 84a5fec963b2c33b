/*
 * Builds three kinds of packed stream, imploded, shrunk and reduced, whose shape (trees, parse,
 * clears, follower sets) the caller picks. Implode and Reduce first cut the input into literals
 * and copies with Tokens, which asks Chains for matches; they then count what they will send,
 * derive trees or follower sets from the counts, and write everything through BitSink. Shrink
 * needs no such first pass: it mirrors the decoder's table in ShrinkTable and sends codes as it
 * reads. In all three the encoder may use only what the decoder already knows at that point, so
 * the order of table updates and of fields in the output is part of the format.
 */
#include "shaped_encoders.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <queue>
#include <utility>

namespace fi::bench {

namespace {

// Fields go in least significant bit first; tree codes most significant
// first.
class BitSink {
 public:
  // Fewer than 8 bits are left over between calls, so with n up to 32 at most 39 bits are in use
  // and the 64-bit accumulator cannot overflow. The mask keeps stray high bits of value out of the
  // fields that follow.
  void Put(std::uint32_t value, unsigned n) {
    acc_ |= static_cast<std::uint64_t>(value & ((std::uint64_t{1} << n) - 1)) << used_;
    used_ += n;
    while (used_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      used_ -= 8;
    }
  }
  // Reverses the n bits and hands them to Put, which sends the lowest bit first: code 110 with n =
  // 3 becomes 011, so the decoder meets 1, 1, 0.
  void PutMsbFirst(std::uint32_t code, unsigned n) {
    std::uint32_t reversed = 0;
    for (unsigned i = 0; i < n; ++i) reversed |= ((code >> i) & 1u) << (n - 1 - i);
    Put(reversed, n);
  }
  // Counts the bits still waiting in the accumulator too, so Shrink can measure a stretch that
  // ends inside a byte.
  [[nodiscard]] std::uint64_t BitCount() const { return out_.size() * 8 + used_; }
  // Pads the last byte with zero bits and moves the buffer out, so it has to be the last call on
  // the sink.
  Bytes Finish() {
    if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
    acc_ = 0;
    used_ = 0;
    return std::move(out_);
  }

 private:
  Bytes out_;
  std::uint64_t acc_ = 0;
  unsigned used_ = 0;
};

// ---------------------------------------------------------------------------
// Matches

struct Match {
  unsigned length = 0;
  unsigned distance = 0;
};

// Hash chains over the input: head_ holds the newest position for each hash of three bytes, prev_
// links each position to the one before it with the same hash, and -1 ends a chain. The data is
// only viewed and must outlive the object. Positions have to be inserted in rising order, because
// Longest relies on distances growing along a chain.
class Chains {
 public:
  Chains(std::span<const std::uint8_t> data, unsigned maxDistance, unsigned maxLength, int chain)
      : data_(data),
        maxDistance_(maxDistance),
        maxLength_(maxLength),
        chain_(chain),
        head_(1u << 16, -1),
        prev_(data.size(), -1) {}

  void Insert(std::size_t pos) {
    // The hash reads three bytes, so the last two positions are never entered and Longest finds
    // nothing there.
    if (pos + 3 > data_.size()) return;
    const unsigned h = Hash(pos);
    prev_[pos] = head_[h];
    head_[h] = static_cast<std::int32_t>(pos);
  }
  // The longest match at pos (the nearest of equal ones); pos not inserted yet.
  [[nodiscard]] Match Longest(std::size_t pos) const {
    Match best;
    if (pos + 3 > data_.size()) return best;
    // Stops a match at the end of the input as well as at the longest length the format can code.
    const auto limit = static_cast<unsigned>(std::min<std::size_t>(maxLength_, data_.size() - pos));
    std::int32_t cand = head_[Hash(pos)];
    // Looks at no more than chain_ candidates, which bounds the time on repetitive data; a longer
    // match further down the chain is then missed.
    for (int steps = chain_; cand >= 0 && steps > 0; --steps, cand = prev_[static_cast<std::size_t>(cand)]) {
      const std::size_t from = static_cast<std::size_t>(cand);
      const auto distance = static_cast<unsigned>(pos - from);
      // Candidates only get farther away from here on, so the search can end instead of skipping
      // one.
      if (distance > maxDistance_) break;
      unsigned n = 0;
      while (n < limit && data_[from + n] == data_[pos + n]) ++n;
      // The comparison starts from the bytes themselves, so a hash collision costs time but never
      // gives a false match. A match may run past pos into its own output: in "aaaa" position 1
      // matches position 0 for 3 bytes at distance 1. The strict > keeps the nearest of equal
      // matches.
      if (n > best.length) {
        best = {n, distance};
        if (n == limit) break;
      }
    }
    return best;
  }

 private:
  [[nodiscard]] unsigned Hash(std::size_t pos) const {
    const std::uint32_t v = (static_cast<std::uint32_t>(data_[pos]) << 16) |
                            (static_cast<std::uint32_t>(data_[pos + 1]) << 8) | data_[pos + 2];
    // The upper 16 bits of the 32-bit product give a value from 0 to 65535, which is the size of
    // head_.
    return (v * 2654435761u) >> 16;
  }

  std::span<const std::uint8_t> data_;
  unsigned maxDistance_;
  unsigned maxLength_;
  int chain_;
  std::vector<std::int32_t> head_;
  std::vector<std::int32_t> prev_;
};

// A literal (length 0, the byte in `distance`) or a copy.
struct Token {
  unsigned length;
  unsigned distance;
};

// `acceptable` says whether a copy can be coded at all.
template <class Acceptable>
std::vector<Token> Tokens(std::span<const std::uint8_t> data, Chains& chains, Parse parse, unsigned minimum,
                          Acceptable acceptable) {
  // Walks the input once, so that the tokens cover every byte exactly once and in order. At the
  // top of each round pending is the match for pos, found before pos itself was inserted;
  // inserting first would let a position match itself at distance 0.
  std::vector<Token> tokens;
  tokens.reserve(data.size() / 2);
  const auto usable = [&](const Match& m) { return m.length >= minimum && acceptable(m); };
  std::size_t pos = 0;
  Match pending = chains.Longest(0);
  while (pos < data.size()) {
    Match m = pending;
    chains.Insert(pos);
    // Lazy parsing: if the next position has a strictly longer usable match, this byte goes out as
    // a literal and the longer match becomes pending. It may in turn lose to a still longer one a
    // byte later. A match of 4 followed by one of 6 gives a literal and a copy of 6.
    if (parse == Parse::kLazy && usable(m) && pos + 1 < data.size()) {
      const Match next = chains.Longest(pos + 1);
      if (next.length > m.length && usable(next)) {
        tokens.push_back({0, data[pos]});
        ++pos;
        pending = next;
        continue;
      }
    }
    if (usable(m)) {
      tokens.push_back({m.length, m.distance});
      // Positions inside the copy must enter the chains too, or later matches could not start
      // there; pos itself was inserted above.
      for (std::size_t p = pos + 1; p < pos + m.length; ++p) chains.Insert(p);
      pos += m.length;
    } else {
      tokens.push_back({0, data[pos]});
      ++pos;
    }
    pending = pos < data.size() ? chains.Longest(pos) : Match{};
  }
  return tokens;
}

// ---------------------------------------------------------------------------
// Code lengths and codes

constexpr unsigned kMaxBits = 16;

// Symbols by count, largest first, ties by symbol.
std::vector<unsigned> ByCount(const std::vector<std::uint64_t>& counts) {
  std::vector<unsigned> order(counts.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return counts[a] > counts[b]; });
  return order;
}

// Every symbol gets a code: valid archives describe them all.
std::vector<std::uint64_t> AtLeastOne(std::vector<std::uint64_t> counts) {
  for (auto& c : counts) c = std::max<std::uint64_t>(c, 1);
  return counts;
}

// Code lengths from a Huffman tree, cut to 16 bits. Leaves have the ids 0 to n - 1 and inner nodes
// follow in the order they are made; breaking ties by id makes the result the same on every run.
std::vector<unsigned> HuffmanLengths(const std::vector<std::uint64_t>& rawCounts) {
  const std::vector<std::uint64_t> counts = AtLeastOne(rawCounts);
  const std::size_t n = counts.size();
  std::vector<std::size_t> parent(2 * n, 0);
  using Node = std::pair<std::uint64_t, std::size_t>;  // weight, id: ties by id
  std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
  for (std::size_t i = 0; i < n; ++i) queue.emplace(counts[i], i);
  std::size_t next = n;
  while (queue.size() > 1) {
    const Node a = queue.top();
    queue.pop();
    const Node b = queue.top();
    queue.pop();
    parent[a.second] = next;
    parent[b.second] = next;
    queue.emplace(a.first + b.first, next++);
  }
  const std::size_t root = next - 1;
  std::vector<unsigned> depth(2 * n, 0);
  // A parent always has a higher id than its children, so walking down from the root finds each
  // parent's depth already set.
  for (std::size_t i = root; i-- > 0;) depth[i] = depth[parent[i]] + 1;
  // Lengths over 16 bits: pairs of the deepest leaves move up, one leaf
  // higher up goes down a level to make room, and the code stays complete.
  std::vector<unsigned> perLength(2 * n + 1, 0);
  unsigned longest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ++perLength[depth[i]];
    longest = std::max(longest, depth[i]);
  }
  for (unsigned i = longest; i > kMaxBits; --i) {
    while (perLength[i] > 0) {
      // Two leaves of length i leave: one takes the place of their parent at i - 1, the other
      // pairs up with a leaf from length j, both now at j + 1. With i = 18 and j = 15, length 18
      // loses 2, 17 gains 1, 16 gains 2 and 15 loses 1: the number of leaves and the code space
      // stay the same.
      unsigned j = i - 2;
      while (perLength[j] == 0) --j;
      perLength[i] -= 2;
      perLength[i - 1] += 1;
      perLength[j + 1] += 2;
      perLength[j] -= 1;
    }
  }
  // The shortest lengths to the most frequent symbols.
  std::vector<unsigned> lengths(n, 0);
  // Only the number of codes per length survived the cut, not which symbol had which, so lengths
  // are dealt out again by count.
  const std::vector<unsigned> order = ByCount(counts);
  std::size_t k = 0;
  for (unsigned len = 1; len <= kMaxBits; ++len) {
    for (unsigned c = 0; c < perLength[len]; ++c) lengths[order[k++]] = len;
  }
  return lengths;
}

// Splits the symbols, by count, where the two halves weigh most nearly the
// same, as long as each half still fits under the depth limit.
void SplitShannonFano(const std::vector<std::uint64_t>& counts, const std::vector<unsigned>& order,
                      std::size_t lo, std::size_t hi, unsigned depth, std::vector<unsigned>& lengths) {
  if (hi - lo == 1) {
    lengths[order[lo]] = depth;
    return;
  }
  // The most symbols one half can hold if its codes start at depth + 1 and end at 16 bits: at
  // depth 14 that is 2. A range never holds more than twice this, so some split always passes the
  // check below.
  const std::size_t room = std::size_t{1} << (kMaxBits - depth - 1);
  std::uint64_t total = 0;
  for (std::size_t i = lo; i < hi; ++i) total += counts[order[i]];
  std::size_t best = lo + 1;
  std::uint64_t bestGap = ~std::uint64_t{0};
  std::uint64_t left = 0;
  for (std::size_t k = lo + 1; k < hi; ++k) {
    left += counts[order[k - 1]];
    if (k - lo > room || hi - k > room) continue;
    // The difference between the two halves, |2 * left - total|, written without going below zero
    // in unsigned arithmetic. For counts 5, 3, 2 the gap is 0 after the first symbol, so 5 stands
    // alone.
    const std::uint64_t gap = left * 2 > total ? left * 2 - total : total - left * 2;
    if (gap < bestGap) {
      bestGap = gap;
      best = k;
    }
  }
  SplitShannonFano(counts, order, lo, best, depth + 1, lengths);
  SplitShannonFano(counts, order, best, hi, depth + 1, lengths);
}

// Sorts by count first, since the splitting works on contiguous ranges of that order; the result
// is indexed by symbol again.
std::vector<unsigned> ShannonFanoLengths(const std::vector<std::uint64_t>& rawCounts) {
  const std::vector<std::uint64_t> counts = AtLeastOne(rawCounts);
  std::vector<unsigned> lengths(counts.size(), 0);
  SplitShannonFano(counts, ByCount(counts), 0, counts.size(), 0, lengths);
  return lengths;
}

std::vector<unsigned> Lengths(Trees trees, const std::vector<std::uint64_t>& counts) {
  switch (trees) {
    case Trees::kShannonFano:
      return ShannonFanoLengths(counts);
    case Trees::kHuffman:
      return HuffmanLengths(counts);
    case Trees::kFlat:
      // Both sizes give a complete code, 256 codes of 8 bits or 64 of 6, which MakeTree insists
      // on.
      return std::vector<unsigned>(counts.size(), counts.size() == 256 ? 8u : 6u);
    case Trees::kDeep: {
      std::vector<std::uint64_t> squared(counts.size());
      // Squaring stretches the differences between counts and so pushes rare symbols deeper:
      // counts 9 and 0 become 100 and 1.
      for (std::size_t i = 0; i < counts.size(); ++i) squared[i] = (counts[i] + 1) * (counts[i] + 1);
      return HuffmanLengths(squared);
    }
  }
  std::abort();
}

// A tree: its description and the codes the decoder gives its symbols
// (counted up from the longest codes, equal lengths by symbol).
struct Tree {
  Bytes description;
  std::vector<unsigned> lengths;
  std::vector<unsigned> codes;
};

// Turns lengths into codes and the run-length description. Codes are built left-aligned in 16
// bits. Lengths 1, 2, 2 for symbols 0, 1, 2 give symbol 2 the code 00, symbol 1 the code 01 and
// symbol 0 the code 1.
Tree MakeTree(const std::vector<unsigned>& lengths) {
  Tree t{{}, lengths, std::vector<unsigned>(lengths.size(), 0)};
  std::uint64_t space = 0;
  // Adds up the share of the 16-bit code space each length takes: 32768 for a length of 1, 1 for a
  // length of 16.
  for (const unsigned l : lengths) space += std::uint64_t{1} << (kMaxBits - l);
  // Only a complete code gets prefix-free codes from the counting rule.
  if (space != (std::uint64_t{1} << kMaxBits)) std::abort();
  std::vector<unsigned> order(lengths.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](unsigned a, unsigned b) { return lengths[a] < lengths[b]; });
  std::uint32_t code = 0;
  std::uint32_t increment = 0;
  unsigned last = 0;
  // Runs from the longest length to the shortest and, within a length, from the highest symbol to
  // the lowest; the decoder must number them in the same order.
  for (std::size_t i = order.size(); i-- > 0;) {
    const unsigned s = order[i];
    // Adds the step of the symbol before, not of this one, so increment may change only after this
    // line. It starts at 0, which makes the first code all zeros.
    code = (code + increment) & 0xFFFF;
    if (lengths[s] != last) {
      last = lengths[s];
      increment = 1u << (kMaxBits - last);
    }
    t.codes[s] = code >> (kMaxBits - lengths[s]);
  }
  t.description.push_back(0);
  for (std::size_t i = 0; i < lengths.size();) {
    std::size_t n = 1;
    while (n < 16 && i + n < lengths.size() && lengths[i + n] == lengths[i]) ++n;
    // The high four bits hold the run less 1 and the low four the length less 1, hence the limit
    // of 16 on both. 256 symbols of 8 bits become 16 bytes of F7h.
    t.description.push_back(static_cast<std::uint8_t>(((n - 1) << 4) | (lengths[i] - 1)));
    i += n;
  }
  // The first byte gives the number of run bytes less 1, and size() counts that first byte as
  // well: 17 bytes in all give 15.
  t.description[0] = static_cast<std::uint8_t>(t.description.size() - 2);
  return t;
}

void PutCode(BitSink& out, const Tree& tree, unsigned symbol) {
  out.PutMsbFirst(tree.codes[symbol], tree.lengths[symbol]);
}

// ---------------------------------------------------------------------------
// Shrinking

constexpr unsigned kCodes = 8192;
constexpr unsigned kFirstFree = 257;
// Sent as a code, this announces a command in the next one: 1 for wider codes, 2 for a partial
// clear.
constexpr unsigned kControl = 256;

// The code table as the unshrinker keeps it, with a lookup of children.
class ShrinkTable {
 public:
  ShrinkTable()
      : parent_(kCodes, -1),
        suffix_(kCodes, 0),
        children_(kCodes, 0),
        pool_(kCodes, 0),
        child_(kCodes * 256, 0) {
    // From nextFree_ on, pool_ lists the free codes in the order they are handed out; what lies
    // before nextFree_ is no longer read.
    for (unsigned p = kFirstFree; p < kCodes; ++p) pool_[p] = static_cast<std::uint16_t>(p);
  }
  [[nodiscard]] unsigned Child(unsigned code, std::uint8_t byte) const { return child_[code * 256 + byte]; }
  // The code the next entry gets; kCodes when the table is full.
  [[nodiscard]] unsigned NextCode() const { return nextFree_ < kCodes ? pool_[nextFree_] : kCodes; }
  void Add(unsigned prefix, std::uint8_t suffix) {
    // A full table stays as it is until a clear; Shrink goes on coding with the entries it has.
    if (nextFree_ >= kCodes) return;
    const unsigned c = pool_[nextFree_++];
    parent_[c] = static_cast<std::int16_t>(prefix);
    suffix_[c] = suffix;
    ++children_[prefix];
    // The same string can be entered twice, because entries come one code late. "aaaa" is sent as
    // a, a, 257, and both 257 and 258 then stand for "aa"; the lookup keeps the newer one.
    child_[prefix * 256 + suffix] = static_cast<std::uint16_t>(c);
  }
  void PartialClear() {
    std::vector<unsigned> leaves;
    // Leaves are collected before anything is freed, so a code that loses its last child in this
    // clear survives until the next one. Codes that are free already have no children either and
    // are gathered again, which lets the whole free list be rebuilt in rising order.
    for (unsigned c = kFirstFree; c < kCodes; ++c) {
      if (children_[c] == 0) leaves.push_back(c);
    }
    nextFree_ = kCodes - static_cast<unsigned>(leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      const unsigned c = leaves[i];
      if (parent_[c] >= 0) {
        const auto p = static_cast<unsigned>(parent_[c]);
        --children_[p];
        // With a string entered twice, the lookup may point to the other code, which has to stay
        // reachable when this one goes.
        if (child_[p * 256 + suffix_[c]] == c) child_[p * 256 + suffix_[c]] = 0;
      }
      parent_[c] = -1;
      suffix_[c] = 0;
      pool_[nextFree_ + i] = static_cast<std::uint16_t>(c);
    }
  }

 private:
  std::vector<std::int16_t> parent_;
  std::vector<std::uint8_t> suffix_;
  std::vector<std::uint16_t> children_;
  std::vector<std::uint16_t> pool_;
  std::vector<std::uint16_t> child_;  // 0: none (no code below 257 is a child)
  unsigned nextFree_ = kFirstFree;
};

// ---------------------------------------------------------------------------
// Reducing

constexpr std::uint8_t kMarker = 0x90;

// Bits needed for an index below n, but at least 1: 1 for sets of one or two, 5 for 32.
unsigned IndexBits(unsigned n) {
  unsigned bits = 1;
  while ((1u << bits) < n) ++bits;
  return bits;
}

}  // namespace

// Layout: the literal tree if wanted, the length tree, the distance tree, then the tokens. The
// trees must be complete before the first token is written, so the tokens are gone over twice.
// Empty input still yields the trees.
Bytes Implode(std::span<const std::uint8_t> data, const ImplodeShape& shape) {
  const unsigned window = shape.bigWindow ? 8192 : 4096;
  const unsigned lowBits = shape.bigWindow ? 7 : 6;
  const unsigned minimum = shape.literalTree ? 3 : 2;
  // The longest copy is the format's minimum plus 63 from the length symbol plus 255 from the
  // extra byte: 321 with a literal tree, 320 without.
  Chains chains(data, window, minimum + 63 + 255, shape.chain);
  // shortestCopy can only raise the minimum; a copy below the format's own would make t.length -
  // minimum wrap around.
  const std::vector<Token> tokens = Tokens(data, chains, shape.parse, std::max(minimum, shape.shortestCopy),
                                           [](const Match&) { return true; });

  std::vector<std::uint64_t> literals(256, 0);
  std::vector<std::uint64_t> lengths(64, 0);
  std::vector<std::uint64_t> distances(64, 0);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      ++literals[t.distance];
    } else {
      // These symbols must be worked out just as in the writing loop below, or the trees fit the
      // wrong counts.
      ++lengths[std::min(t.length - minimum, 63u)];
      ++distances[(t.distance - 1) >> lowBits];
    }
  }
  BitSink out;
  Tree literalTree;
  if (shape.literalTree) {
    literalTree = MakeTree(Lengths(shape.trees, literals));
    for (const std::uint8_t b : literalTree.description) out.Put(b, 8);
  }
  const Tree lengthTree = MakeTree(Lengths(shape.trees, lengths));
  const Tree distanceTree = MakeTree(Lengths(shape.trees, distances));
  for (const std::uint8_t b : lengthTree.description) out.Put(b, 8);
  for (const std::uint8_t b : distanceTree.description) out.Put(b, 8);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      out.Put(1, 1);
      if (shape.literalTree) {
        PutCode(out, literalTree, t.distance);
      } else {
        out.Put(t.distance, 8);
      }
      continue;
    }
    out.Put(0, 1);
    const unsigned d = t.distance - 1;
    // The low bits of distance - 1 go out plainly and the upper six through the tree. In the big
    // window a distance of 1000 gives 999, which splits into 103 and symbol 7.
    out.Put(d & ((1u << lowBits) - 1), lowBits);
    PutCode(out, distanceTree, d >> lowBits);
    const unsigned l = t.length - minimum;
    // Symbol 63 always brings an extra byte, even when it is 0: with a minimum of 3, a copy of 66
    // is sent as 63 and 0.
    if (l >= 63) {
      PutCode(out, lengthTree, 63);
      out.Put(l - 63, 8);
    } else {
      PutCode(out, lengthTree, l);
    }
  }
  return out.Finish();
}

// Each round takes the longest string in the table, sends its code, then makes the entry the
// decoder makes on receiving it. Clears are decided at the end of a round but carried out only
// after the next code.
Bytes Shrink(std::span<const std::uint8_t> data, ClearPolicy policy) {
  ShrinkTable table;
  BitSink out;
  const bool twelve = policy == ClearPolicy::kAtTwelveBits;
  const unsigned reach = twelve ? 4096 : kCodes;  // codes ever sent
  unsigned codeSize = 9;
  int previous = -1;
  bool clearDue = false;
  // The ratio watch of the second policy.
  constexpr std::size_t kStretch = 64 * 1024;
  std::size_t stretchStart = 0;
  std::uint64_t stretchBits = 0;
  double best = 1e9;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const std::size_t start = pos;
    unsigned code = data[pos++];
    // Before a clear the code is a single byte: the entry the unshrinker
    // makes after the clear then hangs on a byte, never on a code the clear
    // has just freed.
    if (!clearDue) {
      while (pos < data.size()) {
        const unsigned child = table.Child(code, data[pos]);
        // Codes from reach on may exist in the table but are never sent, which keeps the first
        // policy within twelve bits.
        if (child == 0 || child >= reach) break;
        code = child;
        ++pos;
      }
    }
    // The width grows only when a code does not fit, with the command still in the old width:
    // before the first code from 512 up, 256 and 1 go out in 9 bits. A clear does not narrow it
    // again.
    while (code >= (1u << codeSize)) {
      out.Put(kControl, codeSize);
      out.Put(1, codeSize);
      ++codeSize;
    }
    out.Put(code, codeSize);
    // The unshrinker makes the entry for the previous string and this
    // string's first byte only now, after this code.
    if (previous >= 0) table.Add(static_cast<unsigned>(previous), data[start]);
    previous = static_cast<int>(code);
    if (clearDue) {
      out.Put(kControl, codeSize);
      out.Put(2, codeSize);
      // Must come after the Add above, as the decoder has made that entry before it reads the
      // command; the new entry is a leaf and is freed at once.
      table.PartialClear();
      clearDue = false;
      // Forgets the old mark, so the first stretch measured with a full table after the clear sets
      // a new one and cannot itself trigger a clear.
      best = 1e9;
      continue;
    }
    if (twelve) {
      clearDue = table.NextCode() >= reach;
    } else if (pos - stretchStart >= kStretch) {
      const double ratio =
          static_cast<double>(out.BitCount() - stretchBits) / static_cast<double>(pos - stretchStart);
      if (table.NextCode() >= kCodes) {
        best = std::min(best, ratio);
        // The ratio is in output bits per input byte, lower being better. With a best of 4.0, a
        // stretch at 4.5 asks for a clear and one at 4.3 does not. Stretches before the table is
        // full are not judged.
        clearDue = ratio > best * 1.1;
      }
      stretchStart = pos;
      stretchBits = out.BitCount();
    }
  }
  return out.Finish();
}

// Works in two stages: copies and literals become a byte stream, then each byte is coded by its
// place among the followers of the byte before it. The sets are counted on that stream, not on the
// input.
Bytes Reduce(std::span<const std::uint8_t> data, unsigned factor, Followers followers) {
  const unsigned mask = 0xFFu >> factor;
  Chains chains(data, 256u << factor, mask + 255 + 3, 16);
  // V holds the length field and the top bits of distance - 1; V = 0 would
  // read as a literal 90h, so a 3-byte copy needs a distance above 256.
  const std::vector<Token> tokens = Tokens(data, chains, Parse::kGreedy, 3,
                                           [](const Match& m) { return m.length > 3 || m.distance > 256; });
  Bytes stream;
  stream.reserve(data.size());
  for (const Token& t : tokens) {
    if (t.length == 0) {
      stream.push_back(static_cast<std::uint8_t>(t.distance));
      // A literal 90h needs a 0 after it to tell it from the start of a copy.
      if (t.distance == kMarker) stream.push_back(0);
      continue;
    }
    const unsigned d = t.distance - 1;
    const unsigned field = std::min(t.length - 3, mask);
    stream.push_back(kMarker);
    // With factor 2, a copy of 70 bytes at distance 600 has d = 599 and mask = 63: this byte is (2
    // << 6) | 63 = BFh, the extra length byte is 4 and the last byte is 57h.
    stream.push_back(static_cast<std::uint8_t>(((d >> 8) << (8 - factor)) | field));
    if (field == mask) stream.push_back(static_cast<std::uint8_t>(t.length - 3 - mask));
    stream.push_back(static_cast<std::uint8_t>(d));
  }
  // Followers by how often they follow each byte.
  std::vector<std::array<std::uint64_t, 256>> pairs(256);
  std::array<std::uint64_t, 256> seen{};
  // The first byte counts as following a 0; the coding loop below starts from the same value.
  unsigned last = 0;
  for (const std::uint8_t x : stream) {
    ++pairs[last][x];
    ++seen[last];
    last = x;
  }
  std::vector<std::vector<std::uint8_t>> sets(256);
  for (unsigned c = 0; c < 256; ++c) {
    const std::vector<std::uint64_t> counts(pairs[c].begin(), pairs[c].end());
    const std::vector<unsigned> order = ByCount(counts);
    if (followers == Followers::kFull) {
      // Always 32 entries, filled up with bytes that never followed c when there are too few that
      // did.
      for (unsigned i = 0; i < 32; ++i) sets[c].push_back(static_cast<std::uint8_t>(order[i]));
    } else if (seen[c] >= 64) {
      // Bytes seen fewer than 64 times as a predecessor keep an empty set; the others get at most
      // the two most frequent followers.
      for (unsigned i = 0; i < 2 && counts[order[i]] > 0; ++i)
        sets[c].push_back(static_cast<std::uint8_t>(order[i]));
    }
  }
  BitSink out;
  // The sets go out from byte 255 down to 0, each as a 6-bit size and its members, in the order
  // the indexes below refer to.
  for (int c = 255; c >= 0; --c) {
    const auto& set = sets[static_cast<unsigned>(c)];
    out.Put(static_cast<unsigned>(set.size()), 6);
    for (const std::uint8_t f : set) out.Put(f, 8);
  }
  last = 0;
  for (const std::uint8_t x : stream) {
    const auto& set = sets[last];
    last = x;
    // Without followers there is no flag bit, just the plain byte.
    if (set.empty()) {
      out.Put(x, 8);
      continue;
    }
    const auto it = std::find(set.begin(), set.end(), x);
    if (it == set.end()) {
      // A miss costs 9 bits; a hit costs 6 with a set of 32 and 2 with a set of one or two.
      out.Put(1, 1);
      out.Put(x, 8);
    } else {
      out.Put(0, 1);
      out.Put(static_cast<unsigned>(it - set.begin()), IndexBits(static_cast<unsigned>(set.size())));
    }
  }
  return out.Finish();
}

}  // namespace fi::bench
