#pragma once
// The Shannon-Fano trees of imploded members, exposed for their tests.
#include <cstdint>

#include "unpack/packed_source.hpp"
#include "unpack/status.hpp"

namespace fi::unpack {

// Nodes hold two child slots: -1 empty, a symbol (at most the leaf limit) or
// the number of another node (above it). Nodes are numbered from the root
// downwards, so a tree of `symbols` symbols has room for as many inner nodes.
class CodeTree {
 public:
  // `slots` holds 2 * 2 * symbols entries; symbols is 64 or 256.
  CodeTree(std::int16_t* slots, unsigned symbols);

  // Reads one tree description and enters its codes.
  Status Read(BitReader& bits);
  Status InsertCode(unsigned code, unsigned bitLength, unsigned symbol);
  // -1 when the bits lead to a slot the description left empty.
  int Decode(BitReader& bits) const {
    int node = root_;
    while (node > leafLimit_) {
      node = slots_[2 * node + static_cast<int>(bits.ReadOneBit())];
      if (node < 0) return -1;
    }
    return node;
  }
  [[nodiscard]] int Root() const { return root_; }
  [[nodiscard]] int LeafLimit() const { return leafLimit_; }
  [[nodiscard]] int Child(int node, unsigned bit) const { return slots_[2 * node + static_cast<int>(bit)]; }

 private:
  std::int16_t* slots_;
  unsigned symbols_;
  int root_;
  int leafLimit_;
  int nextNode_;
};

// The first `Bits` bits of every code looked up at once. Decoding the same
// symbols as the tree, one bit per step, it takes the bits the same single-bit
// reads would, also up to an empty slot; near the end of the data, where the
// next 16 bits are not all buffered, it walks the tree itself.
template <unsigned Bits>
class CodeTable {
 public:
  static constexpr unsigned kBits = Bits;
  explicit CodeTable(const CodeTree& tree) : tree_(tree) {
    for (unsigned index = 0; index < (1u << kBits); ++index) {
      int node = tree.Root();
      Entry e{static_cast<std::int16_t>(node), kBits, kInner};
      for (unsigned j = 0; j < kBits; ++j) {
        node = tree.Child(node, (index >> j) & 1u);
        if (node < 0) {
          e = {-1, static_cast<std::uint8_t>(j + 1), kEmpty};
          break;
        }
        if (node <= tree.LeafLimit()) {
          e = {static_cast<std::int16_t>(node), static_cast<std::uint8_t>(j + 1), kSymbol};
          break;
        }
        e.value = static_cast<std::int16_t>(node);
      }
      entries_[index] = e;
    }
  }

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
    if (e.kind != kInner) [[likely]] {
      used = e.bits;
      return e.value;
    }
    // A code longer than the table: on from the node its first bits reach.
    // No code is longer than 16 bits, so the walk ends within the buffer.
    int node = e.value;
    used = kBits;
    peek >>= kBits;
    do {
      node = tree_.Child(node, static_cast<unsigned>(peek) & 1u);
      peek >>= 1;
      ++used;
    } while (node > tree_.LeafLimit());
    return node < 0 ? -1 : node;
  }

 private:
  enum Kind : std::uint8_t { kSymbol, kEmpty, kInner };
  struct Entry {
    std::int16_t value;  // the symbol, -1 for an empty slot, or the node reached
    std::uint8_t bits;   // bits taken
    Kind kind;
  };
  const CodeTree& tree_;
  Entry entries_[1u << kBits];
};

}  // namespace fi::unpack
