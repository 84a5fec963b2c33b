#include "pack/match_finder.hpp"

#include <algorithm>

namespace fi::pack {

namespace {
constexpr int kHashBits = 15;
}

MatchFinder::MatchFinder(std::span<const std::uint8_t> data, std::size_t maxDistance, std::size_t maxLength,
                         int maxChain)
    : data_(data),
      maxDistance_(maxDistance),
      maxLength_(maxLength),
      maxChain_(maxChain),
      head_(std::size_t{1} << kHashBits, kNone),
      prev_(data.size(), kNone),
      pair_(std::size_t{1} << 16, kNone) {}

std::uint32_t MatchFinder::Hash(std::size_t pos) const {
  const std::uint32_t v = (std::uint32_t{data_[pos]} << 16) | (std::uint32_t{data_[pos + 1]} << 8) |
                          std::uint32_t{data_[pos + 2]};
  return (v * 2654435761U) >> (32 - kHashBits);
}

void MatchFinder::Insert(std::size_t pos) {
  if (pos + 1 < data_.size()) {
    pair_[(std::size_t{data_[pos]} << 8) | data_[pos + 1]] = static_cast<std::uint32_t>(pos);
  }
  if (pos + 2 >= data_.size()) return;
  const std::uint32_t h = Hash(pos);
  prev_[pos] = head_[h];
  head_[h] = static_cast<std::uint32_t>(pos);
}

Match MatchFinder::Longest(std::size_t pos) const {
  Match best;
  if (pos + 2 >= data_.size()) return best;
  const std::size_t limit = std::min(maxLength_, data_.size() - pos);
  const std::uint8_t* here = data_.data() + pos;
  int chain = maxChain_;
  for (std::uint32_t cand = head_[Hash(pos)]; cand != kNone && chain-- > 0; cand = prev_[cand]) {
    const std::size_t distance = pos - cand;
    if (distance > maxDistance_) break;
    const std::uint8_t* there = data_.data() + cand;
    if (there[best.length] != here[best.length] || there[0] != here[0]) continue;
    std::size_t len = 0;
    while (len < limit && there[len] == here[len]) ++len;
    if (len > best.length) {
      best = {len, distance};
      if (len == limit) break;
    }
  }
  return best.length >= 3 ? best : Match{};
}

Match MatchFinder::Pair(std::size_t pos) const {
  if (pos + 1 >= data_.size()) return {};
  const std::uint32_t cand = pair_[(std::size_t{data_[pos]} << 8) | data_[pos + 1]];
  if (cand == kNone || pos - cand > maxDistance_) return {};
  return {2, pos - cand};
}

}  // namespace fi::pack
