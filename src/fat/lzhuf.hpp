#pragma once
// LZSS with adaptive Huffman coding, the "advanced compression" of Teledisk
// images: a 4,096-byte window preset to blanks, matches of 3 to 60 bytes,
// the characters and match lengths in one adaptive Huffman tree of 314
// leaves, the distances' upper six bits in a fixed code and the lower six
// plain. The stream has no length and no end mark: it is decoded until its
// bits run out.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fi::fat {

// The parameters the format fixes.
inline constexpr std::size_t kLzhufWindow = 4096;
inline constexpr std::size_t kLzhufLongest = 60;
inline constexpr std::size_t kLzhufThreshold = 2;  // a match is longer than this
inline constexpr std::size_t kLzhufSymbols = 256 - kLzhufThreshold + kLzhufLongest;

enum class LzhufStatus : std::uint8_t { kOk, kTooLong };

struct LzhufDecoded {
  std::vector<std::uint8_t> bytes;
  LzhufStatus status = LzhufStatus::kOk;
};
// Decodes the whole stream; stops with kTooLong once more than maxBytes would
// come out (the bytes then hold the first maxBytes).
LzhufDecoded LzhufDecode(std::span<const std::uint8_t> in, std::size_t maxBytes);

// The adaptive tree both sides keep: a symbol's code is the path from its
// leaf to the root, and every symbol coded moves it up as its count grows.
class LzhufTree {
 public:
  LzhufTree();
  // Decoding walks from Start(), taking Step with each bit, until a value at
  // or past kNodes: the leaf of the symbol value - kNodes.
  [[nodiscard]] std::size_t Start() const { return son_[kRoot]; }
  [[nodiscard]] std::size_t Step(std::size_t at, unsigned bit) const { return son_[at + bit]; }
  // The bits of a symbol's code, first bit first (for an encoder).
  [[nodiscard]] std::vector<int> CodeOf(std::size_t symbol) const;
  // Counts the symbol and reorders the tree.
  void Update(std::size_t symbol);

  static constexpr std::size_t kNodes = kLzhufSymbols * 2 - 1;
  static constexpr std::size_t kRoot = kNodes - 1;

 private:
  void Rebuild();

  std::vector<std::uint32_t> freq_;  // kNodes + 1: the last a sentinel
  std::vector<std::size_t> parent_;  // kNodes + kLzhufSymbols: leaves' parents at kNodes..
  std::vector<std::size_t> son_;     // kNodes
};

// The fixed code of a distance's upper six bits: its length in bits and its
// bits left-aligned in a byte.
struct LzhufPositionCode {
  std::uint8_t length;
  std::uint8_t bits;
};
LzhufPositionCode LzhufPositionCodeOf(std::size_t upperSix);

}  // namespace fi::fat
