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

 private:
  std::int16_t* slots_;
  unsigned symbols_;
  int root_;
  int leafLimit_;
  int nextNode_;
};

}  // namespace fi::unpack
