#pragma once
// Hash chains over a sliding window of the input: every position is linked
// to the previous one with the same three bytes, and a search walks that
// chain backwards as far as the window reaches. Two-byte matches (imploding
// with two trees) come from a separate table holding the last position of
// each byte pair. Positions count from the member's first byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/streams.hpp"

namespace fi::pack {

struct Match {
  std::size_t length = 0;
  std::size_t distance = 0;
};

// The input as an encoder sees it: the last `history` bytes before the
// current position and at least `lookahead` bytes from it on, or all up to
// the end of the input.
class Window {
 public:
  Window(Input& in, std::size_t history, std::size_t lookahead);

  // Call with increasing positions; afterwards pos < End() unless the input
  // has ended there.
  void Reach(std::uint64_t pos) {
    if (pos + lookahead_ > end_ && !ended_) Refill(pos);
  }
  const std::uint8_t* At(std::uint64_t pos) const { return buf_.data() + (pos - base_); }
  std::uint8_t operator[](std::uint64_t pos) const { return buf_[pos - base_]; }
  // One past the last byte buffered.
  std::uint64_t End() const { return end_; }

 private:
  void Refill(std::uint64_t pos);

  Input& in_;
  std::size_t history_;
  std::size_t lookahead_;
  std::vector<std::uint8_t> buf_;
  std::uint64_t base_ = 0;
  std::uint64_t end_ = 0;
  bool ended_ = false;
};

class MatchFinder {
 public:
  // withPairs: keep the table of byte pairs that Pair() needs.
  MatchFinder(const Window& window, std::size_t maxDistance, std::size_t maxLength, int maxChain,
              bool withPairs = false);

  // Positions must be inserted in increasing order, each exactly once, and
  // a search at a position happens before that position is inserted; the
  // window must reach the position (Window::Reach).
  void Insert(std::uint64_t pos);
  // The longest match of 3 bytes or more, the nearest among equals; only one
  // longer than `over` counts (nothing else is returned), which lets a
  // search that only has to beat a match skip the candidates that cannot.
  Match Longest(std::uint64_t pos, std::size_t over = 0) const;
  Match Pair(std::uint64_t pos) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFU;
  std::uint32_t Hash(std::uint64_t pos) const;

  const Window& w_;
  std::size_t maxDistance_;
  std::size_t maxLength_;
  int maxChain_;
  std::size_t ringMask_;
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> prev_;
  std::vector<std::uint32_t> pair_;
};

}  // namespace fi::pack
