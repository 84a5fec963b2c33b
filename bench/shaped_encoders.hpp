#pragma once
// Encoders for the benchmarks whose streams are shaped the way other
// archivers shape theirs, not the way floppy-pak create does: match finders
// from greedy and shallow to lazy and deep, trees by Shannon-Fano splitting,
// by Huffman's method, flat or deep, shrinkers that clear on other
// occasions, reducers with sparse or full follower sets. Deterministic: the
// same input gives the same bytes on every machine.
#include <cstdint>
#include <span>
#include <vector>

namespace fi::bench {

using Bytes = std::vector<std::uint8_t>;

enum class Parse {
  kGreedy,  // the first longest match of a short chain search, taken at once
  kLazy,    // a long chain search, and a match put off when the next is longer
};

enum class Trees {
  kShannonFano,  // top-down splits by weight, as the first imploders built them
  kHuffman,      // optimal lengths from the counts, limited to 16 bits
  kFlat,         // every literal 8 bits, every length and distance symbol 6
  kDeep,         // Huffman from the squared counts: codes down to 16 bits, long descriptions
};

struct ImplodeShape {
  bool bigWindow = false;    // general purpose bit 1
  bool literalTree = false;  // general purpose bit 2
  Parse parse = Parse::kGreedy;
  int chain = 4;  // candidates looked at per position
  Trees trees = Trees::kHuffman;
  unsigned shortestCopy = 0;  // copies shorter than this are sent as literals; 0: what the format allows
};

enum class ClearPolicy {
  kAtTwelveBits,  // codes kept to 12 bits: a partial clear whenever code 4096 would be next
  kOnWorseRatio,  // 13 bits; the table stays full until the ratio of a 64 KB stretch falls by a tenth
};

enum class Followers {
  kSparse,  // at most two followers per byte, none for bytes seen fewer than 64 times
  kFull,    // 32 followers for every byte value, the most frequent first
};

// The compressed data of one member; flags for imploding are in the shape.
Bytes Implode(std::span<const std::uint8_t> data, const ImplodeShape& shape);
Bytes Shrink(std::span<const std::uint8_t> data, ClearPolicy policy);
Bytes Reduce(std::span<const std::uint8_t> data, unsigned factor, Followers followers);

}  // namespace fi::bench
