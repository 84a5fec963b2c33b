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

struct Token {
  std::uint16_t length;  // 0 for a literal
  std::uint16_t distance;
  std::uint8_t literal;
};

// A tree as the exploder builds it from its description: the bit lengths and
// the codes its assignment gives them.
struct Tree {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;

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
  }

  void Put(BitWriter& out, std::size_t symbol) const { out.PutMsbFirst(codes[symbol], lengths[symbol]); }

  // One byte per run of up to 16 equal lengths: (run - 1) in the high
  // nibble, (length - 1) in the low one, after a byte of (runs - 1).
  void Describe(BitWriter& out) const {
    std::vector<std::uint8_t> runs;
    for (std::size_t i = 0; i < lengths.size();) {
      std::size_t j = i;
      while (j < lengths.size() && j - i < 16 && lengths[j] == lengths[i]) ++j;
      runs.push_back(static_cast<std::uint8_t>(((j - i - 1) << 4) | (lengths[i] - 1)));
      i = j;
    }
    assert(!runs.empty() && runs.size() <= 256);
    out.Put(static_cast<std::uint32_t>(runs.size() - 1), 8);
    for (const std::uint8_t b : runs) out.Put(b, 8);
  }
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

std::uint32_t LiteralCost(const CostModel& m, std::span<const std::uint8_t> bytes) {
  std::uint32_t cost = 0;
  for (const std::uint8_t b : bytes) cost += m.literal[b];
  return cost;
}

// Lazy matching under a cost model: a copy is taken only when it is cheaper
// than its bytes as literals, and is put off by one byte when a longer copy
// starts there.
std::vector<Token> Parse(std::span<const std::uint8_t> data, const Layout& layout, const CostModel& costs) {
  MatchFinder finder(data, layout.window, layout.maxLength, 256);
  const auto bestAt = [&](std::size_t pos) {
    Match m = finder.Longest(pos);
    if (layout.minimum == 2 && m.length < 2) m = finder.Pair(pos);
    if (m.length >= layout.minimum &&
        CopyCost(costs, layout, m) >= LiteralCost(costs, data.subspan(pos, m.length))) {
      m = Match{};
    }
    return m;
  };
  std::vector<Token> tokens;
  std::optional<Match> ahead;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const Match here = ahead ? *ahead : bestAt(pos);
    ahead.reset();
    finder.Insert(pos);
    if (here.length >= layout.minimum) {
      const Match next = pos + 1 < data.size() ? bestAt(pos + 1) : Match{};
      if (next.length <= here.length) {
        tokens.push_back(
            {static_cast<std::uint16_t>(here.length), static_cast<std::uint16_t>(here.distance), 0});
        const std::size_t end = pos + here.length;
        for (++pos; pos < end; ++pos) finder.Insert(pos);
        continue;
      }
      ahead = next;
    }
    tokens.push_back({0, 0, data[pos]});
    ++pos;
  }
  return tokens;
}

Frequencies Count(const std::vector<Token>& tokens, const Layout& layout) {
  Frequencies f;
  for (const Token& t : tokens) {
    if (t.length == 0) {
      ++f.literal[t.literal];
    } else {
      ++f.length[std::min<std::size_t>(t.length - layout.minimum, 63)];
      ++f.distance[(t.distance - 1U) >> layout.lowBits];
    }
  }
  return f;
}

}  // namespace

std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> data, ImplodeOptions options) {
  assert(!data.empty());
  const Layout layout = LayoutOf(options);

  // Two parses: the first with guessed costs gives the statistics for a
  // first set of trees, the second decides copies against those trees, and
  // the trees sent are built from what the second parse produced.
  std::vector<Token> tokens = Parse(data, layout, GuessedCosts(options.literalTree));
  Frequencies f = Count(tokens, layout);
  {
    const std::optional<Tree> literal =
        options.literalTree ? std::optional<Tree>(Tree(LimitedCodeLengths(f.literal, kMaxBits)))
                            : std::nullopt;
    const Tree length(LimitedCodeLengths(f.length, kMaxBits));
    const Tree distance(LimitedCodeLengths(f.distance, kMaxBits));
    tokens = Parse(data, layout, CostsOf(literal ? &*literal : nullptr, length, distance));
    f = Count(tokens, layout);
  }
  const std::optional<Tree> literal =
      options.literalTree ? std::optional<Tree>(Tree(LimitedCodeLengths(f.literal, kMaxBits))) : std::nullopt;
  const Tree length(LimitedCodeLengths(f.length, kMaxBits));
  const Tree distance(LimitedCodeLengths(f.distance, kMaxBits));

  BitWriter out;
  if (literal) literal->Describe(out);
  length.Describe(out);
  distance.Describe(out);
  const std::uint32_t lowMask = (1U << layout.lowBits) - 1;
  for (const Token& t : tokens) {
    if (t.length == 0) {
      out.PutBit(1);
      if (literal) {
        literal->Put(out, t.literal);
      } else {
        out.Put(t.literal, 8);
      }
      continue;
    }
    const std::uint32_t d = t.distance - 1U;
    out.PutBit(0);
    out.Put(d & lowMask, layout.lowBits);
    distance.Put(out, d >> layout.lowBits);
    const std::size_t sym = std::min<std::size_t>(t.length - layout.minimum, 63);
    length.Put(out, sym);
    if (sym == 63) out.Put(static_cast<std::uint32_t>(t.length - layout.minimum - 63), 8);
  }
  return std::move(out).Finish();
}

}  // namespace fi::pack
