#include "pack/implode.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>

#include "pack/bit_writer.hpp"
#include "pack/code_lengths.hpp"
#include "pack/match_finder.hpp"

namespace fi::pack {

namespace {

constexpr int kMaxBits = 16;
constexpr std::size_t kLengthSymbols = 64;
constexpr std::size_t kDistanceSymbols = 64;

// A tree as the exploder builds it from its description: the bit lengths and
// the codes its assignment gives them.
struct Tree {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;
  std::vector<std::uint32_t> reversed;  // codes in the order the bit writer sends them

  explicit Tree(std::vector<std::uint8_t> bitLengths)
      : lengths(std::move(bitLengths)), codes(lengths.size()) {
    // Sorted by bit length, then symbol; codes are handed out from the end of
    // that order, so longer codes get the smaller values and among equal
    // lengths the greater symbol gets the smaller code.
    std::vector<std::uint16_t> order(lengths.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint16_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return lengths[a] < lengths[b]; });
    std::uint16_t code = 0;
    std::uint16_t increment = 0;
    int lastLength = 0;
    for (std::size_t i = order.size(); i-- > 0;) {
      const int len = lengths[order[i]];
      code = static_cast<std::uint16_t>(code + increment);
      if (len != lastLength) {
        lastLength = len;
        increment = static_cast<std::uint16_t>(1U << (kMaxBits - len));
      }
      codes[order[i]] = static_cast<std::uint16_t>(code >> (kMaxBits - len));
    }
    reversed.resize(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s) reversed[s] = Reversed(codes[s], lengths[s]);
  }

  void Put(BitWriter& out, std::size_t symbol) const { out.Put(reversed[symbol], lengths[symbol]); }

  // One byte per run of up to 16 equal lengths: (run - 1) in the high
  // nibble, (length - 1) in the low one, after a byte of (runs - 1).
  std::vector<std::uint8_t> Runs() const {
    std::vector<std::uint8_t> runs;
    for (std::size_t i = 0; i < lengths.size();) {
      std::size_t j = i;
      while (j < lengths.size() && j - i < 16 && lengths[j] == lengths[i]) ++j;
      runs.push_back(static_cast<std::uint8_t>(((j - i - 1) << 4) | (lengths[i] - 1)));
      i = j;
    }
    assert(!runs.empty() && runs.size() <= 256);
    return runs;
  }

  void Describe(BitWriter& out) const {
    const std::vector<std::uint8_t> runs = Runs();
    out.Put(static_cast<std::uint32_t>(runs.size() - 1), 8);
    for (const std::uint8_t b : runs) out.Put(b, 8);
  }

  std::uint64_t DescriptionBits() const { return 8 * (1 + Runs().size()); }
};

struct Layout {
  std::size_t window;
  int lowBits;
  std::size_t minimum;
  std::size_t maxLength;
};

Layout LayoutOf(ImplodeOptions options) {
  Layout l{};
  l.window = options.largeWindow ? 8192 : 4096;
  l.lowBits = options.largeWindow ? 7 : 6;
  l.minimum = options.literalTree ? 3 : 2;
  l.maxLength = l.minimum + 63 + 255;
  return l;
}

struct Frequencies {
  std::array<std::uint64_t, 256> literal{};
  std::array<std::uint64_t, kLengthSymbols> length{};
  std::array<std::uint64_t, kDistanceSymbols> distance{};
};

// What a literal and a copy cost in bits under given trees; the first parse
// has no trees yet and guesses.
struct CostModel {
  std::array<std::uint32_t, 256> literal{};
  std::array<std::uint32_t, kLengthSymbols> length{};
  std::array<std::uint32_t, kDistanceSymbols> distance{};
};

CostModel GuessedCosts(bool literalTree) {
  CostModel m;
  m.literal.fill(literalTree ? 7 : 9);
  for (std::size_t s = 0; s < kLengthSymbols; ++s)
    m.length[s] = s < 8 ? 3 + static_cast<std::uint32_t>(s) / 2 : 7;
  for (std::size_t s = 0; s < kDistanceSymbols; ++s) m.distance[s] = s < 4 ? 3 : 6;
  return m;
}

CostModel CostsOf(const Tree* literal, const Tree& length, const Tree& distance) {
  CostModel m;
  for (std::size_t s = 0; s < 256; ++s) m.literal[s] = 1 + (literal ? literal->lengths[s] : 8);
  for (std::size_t s = 0; s < kLengthSymbols; ++s) m.length[s] = length.lengths[s];
  for (std::size_t s = 0; s < kDistanceSymbols; ++s) m.distance[s] = distance.lengths[s];
  return m;
}

std::uint32_t CopyCost(const CostModel& m, const Layout& layout, const Match& match) {
  const std::size_t sym = std::min<std::size_t>(match.length - layout.minimum, 63);
  return 1 + static_cast<std::uint32_t>(layout.lowBits) + m.distance[(match.distance - 1) >> layout.lowBits] +
         m.length[sym] + (sym == 63 ? 8 : 0);
}

std::uint32_t LiteralCost(const CostModel& m, const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t cost = 0;
  for (std::size_t i = 0; i < count; ++i) cost += m.literal[bytes[i]];
  return cost;
}

// The parsed tokens of a member between the second pass and the output, in
// groups of eight behind a byte of flags (bit i set: token i is a copy): a
// literal takes one byte, a copy three (length - minimum and distance - 1).
class TokenWriter {
 public:
  explicit TokenWriter(Output& out) : out_(out) { block_.reserve(kBlock + 32); }
  void Literal(std::uint8_t b) {
    Open();
    block_.push_back(b);
    Close();
  }
  void Copy(std::uint32_t lengthCode, std::uint32_t distanceCode) {
    Open();
    block_[flagAt_] = static_cast<std::uint8_t>(block_[flagAt_] | (1U << count_));
    const std::uint32_t v = (lengthCode << 13) | distanceCode;
    block_.push_back(static_cast<std::uint8_t>(v));
    block_.push_back(static_cast<std::uint8_t>(v >> 8));
    block_.push_back(static_cast<std::uint8_t>(v >> 16));
    Close();
  }
  void Finish() {
    if (!block_.empty()) out_.Write(block_);
    block_.clear();
  }

 private:
  static constexpr std::size_t kBlock = 16 * 1024;
  void Open() {
    if (count_ == 0) {
      flagAt_ = block_.size();
      block_.push_back(0);
    }
  }
  void Close() {
    if (++count_ == 8) {
      count_ = 0;
      if (block_.size() >= kBlock) Finish();
    }
  }

  Output& out_;
  std::vector<std::uint8_t> block_;
  std::size_t flagAt_ = 0;
  unsigned count_ = 0;
};

// Lazy matching under a cost model: a copy is taken only when it is cheaper
// than its bytes as literals, and is put off by one byte when a longer copy
// starts there. onLiteral(byte) and onCopy(length, distance) get the tokens.
template <class OnLiteral, class OnCopy>
void Parse(Input& in, const Layout& layout, const CostModel& costs, OnLiteral&& onLiteral, OnCopy&& onCopy) {
  in.Rewind();
  Window w(in, layout.window, layout.maxLength + 8);
  MatchFinder finder(w, layout.window, layout.maxLength, 256, layout.minimum == 2);
  // Only a match longer than `over` is of interest.
  const auto bestAt = [&](std::uint64_t pos, std::size_t over) {
    Match m = finder.Longest(pos, over);
    if (layout.minimum == 2 && m.length < 2 && over < 2) m = finder.Pair(pos);
    if (m.length >= layout.minimum && CopyCost(costs, layout, m) >= LiteralCost(costs, w.At(pos), m.length)) {
      m = Match{};
    }
    return m;
  };
  std::optional<Match> ahead;
  std::uint64_t pos = 0;
  for (;;) {
    w.Reach(pos);
    if (pos >= w.End()) break;
    const Match here = ahead ? *ahead : bestAt(pos, 0);
    ahead.reset();
    finder.Insert(pos);
    if (here.length >= layout.minimum) {
      const Match next = pos + 1 < w.End() ? bestAt(pos + 1, here.length) : Match{};
      if (next.length <= here.length) {
        onCopy(here.length, here.distance);
        const std::uint64_t end = pos + here.length;
        for (++pos; pos < end; ++pos) finder.Insert(pos);
        continue;
      }
      ahead = next;
    }
    onLiteral(w[pos]);
    ++pos;
  }
}

std::size_t LengthSymbol(const Layout& layout, std::size_t length) {
  return std::min<std::size_t>(length - layout.minimum, 63);
}

struct Trees {
  std::optional<Tree> literal;
  Tree length;
  Tree distance;
};

Trees TreesOf(const Frequencies& f, bool literalTree) {
  return {literalTree ? std::optional<Tree>(Tree(LimitedCodeLengths(f.literal, kMaxBits))) : std::nullopt,
          Tree(LimitedCodeLengths(f.length, kMaxBits)), Tree(LimitedCodeLengths(f.distance, kMaxBits))};
}

}  // namespace

void Implode(Input& in, ImplodeOptions options, Output& out) {
  const Layout layout = LayoutOf(options);

  // Two parses: the first with guessed costs gives the statistics for a
  // first set of trees, the second decides copies against those trees, and
  // the trees sent are built from what the second parse produced, so its
  // tokens wait in a spill buffer until the trees are known.
  Frequencies f;
  const auto countLiteral = [&](std::uint8_t b) { ++f.literal[b]; };
  const auto countCopy = [&](std::size_t length, std::size_t distance) {
    ++f.length[LengthSymbol(layout, length)];
    ++f.distance[(distance - 1) >> layout.lowBits];
  };
  Parse(in, layout, GuessedCosts(options.literalTree), countLiteral, countCopy);
  SpillBuffer tokens;
  {
    const Trees first = TreesOf(f, options.literalTree);
    const CostModel costs = CostsOf(first.literal ? &*first.literal : nullptr, first.length, first.distance);
    f = Frequencies{};
    TokenWriter writer(tokens);
    Parse(
        in, layout, costs,
        [&](std::uint8_t b) {
          countLiteral(b);
          writer.Literal(b);
        },
        [&](std::size_t length, std::size_t distance) {
          countCopy(length, distance);
          writer.Copy(static_cast<std::uint32_t>(length - layout.minimum),
                      static_cast<std::uint32_t>(distance - 1));
        });
    writer.Finish();
  }
  const Trees trees = TreesOf(f, options.literalTree);

  // The size is known before anything is written: the trees' descriptions
  // and every token at the length its tree gives it.
  std::uint64_t total = trees.length.DescriptionBits() + trees.distance.DescriptionBits();
  if (trees.literal) total += trees.literal->DescriptionBits();
  for (std::size_t b = 0; b < 256; ++b)
    total += f.literal[b] * (1U + (trees.literal ? trees.literal->lengths[b] : 8U));
  for (std::size_t sym = 0; sym < kLengthSymbols; ++sym) {
    total += f.length[sym] * (trees.length.lengths[sym] + (sym == 63 ? 8U : 0U));
  }
  for (std::size_t sym = 0; sym < kDistanceSymbols; ++sym) {
    total +=
        f.distance[sym] * (1U + static_cast<std::uint64_t>(layout.lowBits) + trees.distance.lengths[sym]);
  }
  out.Announce((total + 7) / 8);

  BitWriter bits(out);
  if (trees.literal) trees.literal->Describe(bits);
  trees.length.Describe(bits);
  trees.distance.Describe(bits);
  const std::uint32_t lowMask = (1U << layout.lowBits) - 1;
  tokens.Rewind();
  std::vector<std::uint8_t> block(64 * 1024);
  std::size_t have = 0;
  std::size_t at = 0;
  const auto next = [&]() -> int {
    if (at == have) {
      have = tokens.Read(block);
      at = 0;
      if (have == 0) return -1;
    }
    return block[at++];
  };
  for (int flags = next(); flags >= 0; flags = next()) {
    for (int i = 0; i < 8; ++i) {
      const int first = next();
      if (first < 0) break;
      if ((flags & (1 << i)) == 0) {
        const auto b = static_cast<std::uint8_t>(first);
        if (trees.literal) {
          bits.Put(1U | (trees.literal->reversed[b] << 1), 1 + trees.literal->lengths[b]);
        } else {
          bits.Put(1U | (std::uint32_t{b} << 1), 9);
        }
        continue;
      }
      const std::uint32_t second = static_cast<std::uint32_t>(next());
      const std::uint32_t third = static_cast<std::uint32_t>(next());
      const std::uint32_t v = static_cast<std::uint32_t>(first) | (second << 8) | (third << 16);
      const std::uint32_t d = v & 0x1FFFU;
      const std::uint32_t lengthCode = v >> 13;
      const std::uint32_t high = d >> layout.lowBits;
      bits.Put((d & lowMask) << 1, 1 + layout.lowBits);
      trees.distance.Put(bits, high);
      const std::size_t sym = std::min<std::uint32_t>(lengthCode, 63);
      trees.length.Put(bits, sym);
      if (sym == 63) bits.Put(lengthCode - 63, 8);
    }
  }
  bits.Finish();
}
}  // namespace fi::pack
