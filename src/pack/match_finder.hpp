#pragma once
// Hash chains over the whole input: every position is linked to the previous
// one with the same three bytes, and a search walks that chain backwards as
// far as the window reaches. Two-byte matches (imploding with two trees) come
// from a separate table holding the last position of each byte pair.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fi::pack {

struct Match {
  std::size_t length = 0;
  std::size_t distance = 0;
};

class MatchFinder {
 public:
  MatchFinder(std::span<const std::uint8_t> data, std::size_t maxDistance, std::size_t maxLength,
              int maxChain);

  // Positions must be inserted in increasing order, each exactly once, and
  // a search at a position happens before that position is inserted.
  void Insert(std::size_t pos);
  Match Longest(std::size_t pos) const;
  Match Pair(std::size_t pos) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFU;
  std::uint32_t Hash(std::size_t pos) const;

  std::span<const std::uint8_t> data_;
  std::size_t maxDistance_;
  std::size_t maxLength_;
  int maxChain_;
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> prev_;
  std::vector<std::uint32_t> pair_;
};

}  // namespace fi::pack
