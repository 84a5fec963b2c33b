#include "fat/lzhuf.hpp"

#include <algorithm>
#include <array>

namespace fi::fat {

namespace {

// A count reaching this halves every count, so the tree keeps adapting.
constexpr std::uint32_t kMaxFrequency = 0x8000;

// How long the fixed code of each value of a distance's upper six bits is:
// one code of 3 bits, three of 4, eight of 5, twelve of 6, twenty-four of 7,
// sixteen of 8, given out in that order.
constexpr std::array<std::uint8_t, 6> kCodesOfLength = {1, 3, 8, 12, 24, 16};

struct PositionTables {
  std::array<LzhufPositionCode, 64> codes{};
  // By the next eight bits of the stream: the value their code stands for
  // and the code's length.
  std::array<std::uint8_t, 256> value{};
  std::array<std::uint8_t, 256> length{};
};

constexpr PositionTables MakePositionTables() {
  PositionTables t;
  unsigned next = 0;  // the next code, left-aligned in a byte
  std::size_t value = 0;
  for (std::size_t n = 0; n < kCodesOfLength.size(); ++n) {
    const auto length = static_cast<std::uint8_t>(n + 3);
    for (std::uint8_t i = 0; i < kCodesOfLength[n]; ++i, ++value) {
      t.codes[value] = {length, static_cast<std::uint8_t>(next)};
      const unsigned span = 1U << (8 - length);
      for (unsigned b = next; b < next + span; ++b) {
        t.value[b] = static_cast<std::uint8_t>(value);
        t.length[b] = length;
      }
      next += span;
    }
  }
  return t;
}

constexpr PositionTables kPositions = MakePositionTables();

// The stream's bits, first bit the highest of its byte.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}
  [[nodiscard]] std::size_t left() const { return in_.size() * 8 - at_; }
  // Past the end the stream reads as zeros; left() tells the caller.
  unsigned Bit() {
    const std::size_t byte = at_ / 8;
    const unsigned bit = byte < in_.size() ? (in_[byte] >> (7 - at_ % 8)) & 1U : 0U;
    ++at_;
    return bit;
  }
  unsigned Byte() {
    unsigned b = 0;
    for (int i = 0; i < 8; ++i) b = (b << 1) | Bit();
    return b;
  }
  [[nodiscard]] bool overrun() const { return at_ > in_.size() * 8; }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

}  // namespace

LzhufPositionCode LzhufPositionCodeOf(std::size_t upperSix) { return kPositions.codes[upperSix & 63]; }

LzhufTree::LzhufTree() : freq_(kNodes + 1), parent_(kNodes + kLzhufSymbols), son_(kNodes) {
  for (std::size_t i = 0; i < kLzhufSymbols; ++i) {
    freq_[i] = 1;
    son_[i] = i + kNodes;
    parent_[i + kNodes] = i;
  }
  for (std::size_t i = 0, j = kLzhufSymbols; j <= kRoot; i += 2, ++j) {
    freq_[j] = freq_[i] + freq_[i + 1];
    son_[j] = i;
    parent_[i] = parent_[i + 1] = j;
  }
  freq_[kNodes] = 0xFFFF;  // stops the search for a larger count
  parent_[kRoot] = 0;
}

std::vector<int> LzhufTree::CodeOf(std::size_t symbol) const {
  std::vector<int> bits;
  for (std::size_t k = parent_[symbol + kNodes]; k != kRoot; k = parent_[k])
    bits.push_back(static_cast<int>(k & 1));
  std::reverse(bits.begin(), bits.end());
  return bits;
}

void LzhufTree::Rebuild() {
  // The leaves, their counts halved, packed to the front...
  std::size_t j = 0;
  for (std::size_t i = 0; i < kNodes; ++i) {
    if (son_[i] >= kNodes) {
      freq_[j] = (freq_[i] + 1) / 2;
      son_[j] = son_[i];
      ++j;
    }
  }
  // ...and the inner nodes made anew, each put where its count keeps the
  // counts in order.
  for (std::size_t i = 0, node = kLzhufSymbols; node < kNodes; i += 2, ++node) {
    const std::uint32_t f = freq_[i] + freq_[i + 1];
    std::size_t k = node;
    while (k > 0 && f < freq_[k - 1]) --k;
    std::move_backward(freq_.begin() + static_cast<std::ptrdiff_t>(k),
                       freq_.begin() + static_cast<std::ptrdiff_t>(node),
                       freq_.begin() + static_cast<std::ptrdiff_t>(node + 1));
    std::move_backward(son_.begin() + static_cast<std::ptrdiff_t>(k),
                       son_.begin() + static_cast<std::ptrdiff_t>(node),
                       son_.begin() + static_cast<std::ptrdiff_t>(node + 1));
    freq_[k] = f;
    son_[k] = i;
  }
  for (std::size_t i = 0; i < kNodes; ++i) {
    const std::size_t k = son_[i];
    parent_[k] = i;
    if (k < kNodes) parent_[k + 1] = i;
  }
}

void LzhufTree::Update(std::size_t symbol) {
  if (freq_[kRoot] == kMaxFrequency) Rebuild();
  std::size_t c = parent_[symbol + kNodes];
  do {
    const std::uint32_t k = ++freq_[c];
    // A node whose count passes its right neighbour's trades places with
    // the last node of a smaller count, so the counts stay in order.
    if (k > freq_[c + 1]) {
      std::size_t l = c + 1;
      while (k > freq_[l + 1]) ++l;
      freq_[c] = freq_[l];
      freq_[l] = k;
      const std::size_t i = son_[c];
      parent_[i] = l;
      if (i < kNodes) parent_[i + 1] = l;
      const std::size_t j = son_[l];
      son_[l] = i;
      parent_[j] = c;
      if (j < kNodes) parent_[j + 1] = c;
      son_[c] = j;
      c = l;
    }
    c = parent_[c];
  } while (c != 0);
}

LzhufDecoded LzhufDecode(std::span<const std::uint8_t> in, std::size_t maxBytes) {
  LzhufDecoded out;
  LzhufTree tree;
  BitReader bits(in);
  std::array<std::uint8_t, kLzhufWindow> window{};
  std::fill(window.begin(), window.end() - kLzhufLongest, ' ');
  std::size_t r = kLzhufWindow - kLzhufLongest;
  const auto put = [&](std::uint8_t b) {
    if (out.bytes.size() >= maxBytes) {
      out.status = LzhufStatus::kTooLong;
      return false;
    }
    out.bytes.push_back(b);
    window[r] = b;
    r = (r + 1) % kLzhufWindow;
    return true;
  };
  // Each symbol takes at least one bit; what is left of the last byte after
  // the last whole symbol is padding.
  while (bits.left() > 0) {
    std::size_t c = tree.Start();
    while (c < LzhufTree::kNodes) c = tree.Step(c, bits.Bit());
    if (bits.overrun()) break;
    const std::size_t symbol = c - LzhufTree::kNodes;
    tree.Update(symbol);
    if (symbol < 256) {
      if (!put(static_cast<std::uint8_t>(symbol))) break;
      continue;
    }
    unsigned first = bits.Byte();
    const std::size_t upper = kPositions.value[first];
    for (int extra = kPositions.length[first] - 2; extra > 0; --extra) first = (first << 1) | bits.Bit();
    if (bits.overrun()) break;
    const std::size_t distance = (upper << 6) | (first & 0x3F);
    const std::size_t from = (r + kLzhufWindow - distance - 1) % kLzhufWindow;
    const std::size_t length = symbol - 255 + kLzhufThreshold;
    bool full = false;
    for (std::size_t k = 0; k < length && !full; ++k) full = !put(window[(from + k) % kLzhufWindow]);
    if (full) break;
  }
  return out;
}

}  // namespace fi::fat
