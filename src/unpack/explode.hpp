#pragma once
// The Shannon-Fano trees of imploded members, exposed for their tests.
#include <array>
#include <cstdint>
#include <cstring>

#include "unpack/packed_source.hpp"
#include "unpack/status.hpp"

namespace fi::unpack {

// A Shannon-Fano tree, kept as what a tree of nodes amounts to. The codes
// are handed out from the longest up, so the codes longer than L bits fill
// the lowest values of the code space, those of L bits follow in one run
// (the greatest symbol first), and the rest of the space is empty. A walk
// of the DOS program's node tree, one bit per step, reaches after L bits a
// node while the bits read are below `First(L)` (the beginning of a longer
// code), then a symbol for the next `Count(L)` values, then an empty slot;
// reading them so needs no nodes, and a tree is set up from its counts per
// bit length without entering one code at a time.
class CodeTree {
 public:
  // symbols is 64 or 256.
  explicit CodeTree(unsigned symbols) : symbols_(symbols) {}

  // Reads one tree description and sets the tree up. kCorrupt for what the
  // node tree of the DOS program refused: two codes in one place (the bit
  // lengths over-fill the code space, or a shorter code would begin inside
  // the space of the longer ones) or more inner nodes than the tree holds
  // (as many as it has symbols, the root included).
  Status Read(BitReader& bits);
  // -1 when the bits lead to a slot the description left empty.
  int Decode(BitReader& bits) const {
    unsigned v = 0;
    for (unsigned length = 1;; ++length) {
      v = (v << 1) | bits.ReadOneBit();
      if (const int s = Step(length, v); s != kLonger) return s;
    }
  }
  // After `length` bits of value v (the first bit the most significant):
  // the symbol, -1 for an empty slot, or kLonger when the bits begin a
  // longer code.
  static constexpr int kLonger = -2;
  [[nodiscard]] int Step(unsigned length, unsigned v) const {
    if (v < first_[length]) return kLonger;
    const unsigned k = v - first_[length];
    return k < count_[length] ? symbol_[offset_[length] + k] : -1;
  }
  [[nodiscard]] unsigned First(unsigned length) const { return first_[length]; }
  [[nodiscard]] unsigned Count(unsigned length) const { return count_[length]; }
  [[nodiscard]] unsigned SymbolAt(unsigned length, unsigned k) const { return symbol_[offset_[length] + k]; }

 private:
  unsigned symbols_;
  // Per bit length 1 to 16 (index 0: the root, a single prefix).
  std::array<std::uint16_t, 17> first_{};
  std::array<std::uint16_t, 17> count_{};
  std::array<std::uint16_t, 17> offset_{};
  std::array<std::uint8_t, 256> symbol_;  // the first Count(1) + ... + Count(16) are set
};

// The first `Bits` bits of every code looked up at once. Decoding the same
// symbols as the tree, one bit per step, it takes the bits the same single-bit
// reads would, also up to an empty slot; near the end of the data, where the
// next 16 bits are not all buffered, it reads bit by bit itself.
template <unsigned Bits>
class CodeTable {
 public:
  static constexpr unsigned kBits = Bits;
  explicit CodeTable(const CodeTree& tree) : tree_(tree) {
    // Every entry starts with the bits of exactly one of: a code of up to
    // kBits bits, an empty slot that near, or the first kBits bits of longer
    // codes. An index holds the stream's first bit in bit 0, the code its
    // first bit on top. The table grows a bit at a time: doubled, each entry
    // stands for one more bit it does not look at, and only the entries of
    // the beginnings of longer codes, two for each, are written anew. So a
    // member's tables cost a block move and a write per node, not a write
    // per entry, which counts for archives of thousands of small members.
    std::array<std::uint16_t, 256> at{};  // the entry of each beginning, at the current length
    entries_[0] = {0, 0, kLonger};
    unsigned prefixes = 1;  // the beginnings of longer codes, one bit less
    for (unsigned length = 1; length <= kBits; ++length) {
      const unsigned half = 1u << (length - 1);
      std::memcpy(entries_ + half, entries_, half * sizeof(Entry));
      const unsigned first = tree.First(length);
      const unsigned count = tree.Count(length);
      // Downwards, so that where a beginning's entry lies is read before a
      // longer beginning of the same number takes its place.
      for (unsigned v = 2 * prefixes; v-- > 0;) {
        const unsigned i = at[v >> 1] | ((v & 1u) << (length - 1));
        if (v < first) {
          entries_[i] = {static_cast<std::int16_t>(v), static_cast<std::uint8_t>(length), kLonger};
          at[v] = static_cast<std::uint16_t>(i);
        } else if (v - first < count) {
          entries_[i] = {static_cast<std::int16_t>(tree.SymbolAt(length, v - first)),
                         static_cast<std::uint8_t>(length), kSymbol};
        } else {
          entries_[i] = {-1, static_cast<std::uint8_t>(length), kEmpty};
        }
      }
      prefixes = first;
    }
    // A complete tree of codes of one length: a tree of 64 symbols of 6 bits.
    for (unsigned length = 1; length <= kBits; ++length) {
      if (tree.First(length) == 0 && tree.Count(length) == (1u << length)) flat_ = length;
    }
  }
  // The bit length of every code of a tree whose codes all have it and fill
  // the code space; 0 for any other tree.
  [[nodiscard]] unsigned Flat() const { return flat_; }
  // The symbol of a flat tree's code in the low bits of `peek`.
  [[nodiscard]] int SymbolOf(std::uint64_t peek) const { return entries_[peek & ((1u << flat_) - 1)].value; }

  int Decode(BitReader& bits) const {
    if (!bits.Ensure(16)) [[unlikely]]
      return tree_.Decode(bits);
    unsigned used;
    const int symbol = Decode(bits.Peek(), used);
    bits.TakeSingleBits(used);
    return symbol;
  }
  // From at least 16 buffered bits: the symbol (-1 at an empty slot) and
  // how many bits it took.
  int Decode(std::uint64_t peek, unsigned& used) const {
    const Entry e = entries_[peek & ((1u << kBits) - 1)];
    if (e.kind != kLonger) [[likely]] {
      used = e.bits;
      return e.value;
    }
    // A code longer than the table, bit by bit from where its first bits
    // left off. No code is longer than 16 bits, so it ends within the buffer.
    auto v = static_cast<unsigned>(e.value);
    peek >>= kBits;
    for (unsigned length = kBits + 1;; ++length, peek >>= 1) {
      v = (v << 1) | (static_cast<unsigned>(peek) & 1u);
      if (const int s = tree_.Step(length, v); s != CodeTree::kLonger) {
        used = length;
        return s;
      }
    }
  }

 private:
  enum Kind : std::uint8_t { kSymbol, kEmpty, kLonger };
  struct Entry {
    std::int16_t value;  // the symbol, -1 for an empty slot, or the bits of a longer code's beginning
    std::uint8_t bits;   // bits taken
    Kind kind;
  };
  const CodeTree& tree_;
  unsigned flat_ = 0;
  Entry entries_[1u << kBits];
};

}  // namespace fi::unpack
