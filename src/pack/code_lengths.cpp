#include "pack/code_lengths.hpp"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace fi::pack {

namespace {

// An item of one level's list: a symbol, or a package of two neighbouring
// items of the level below.
struct Item {
  std::uint64_t weight;
  int symbol;  // -1 for a package
  std::uint32_t left;
  std::uint32_t right;
};

}  // namespace

std::vector<std::uint8_t> LimitedCodeLengths(std::span<const std::uint64_t> frequencies, int maxLength) {
  const std::size_t n = frequencies.size();
  assert(n >= 2 && (std::size_t{1} << maxLength) >= n);
  std::vector<std::uint16_t> order(n);
  std::iota(order.begin(), order.end(), std::uint16_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint16_t a, std::uint16_t b) { return frequencies[a] < frequencies[b]; });
  std::vector<Item> leaves;
  leaves.reserve(n);
  for (const std::uint16_t s : order) leaves.push_back({frequencies[s], s, 0, 0});

  // Each level merges the symbols with the packages of the level below,
  // symbols first among equal weights.
  std::vector<std::vector<Item>> levels(static_cast<std::size_t>(maxLength));
  levels[0] = leaves;
  for (std::size_t level = 1; level < levels.size(); ++level) {
    const std::vector<Item>& below = levels[level - 1];
    std::vector<Item>& merged = levels[level];
    merged.reserve(leaves.size() + below.size() / 2);
    std::size_t a = 0;
    std::size_t b = 0;  // the next package pairs below[b] and below[b + 1]
    while (a < leaves.size() || b + 1 < below.size()) {
      const bool package = b + 1 < below.size();
      const std::uint64_t packageWeight = package ? below[b].weight + below[b + 1].weight : 0;
      if (!package || (a < leaves.size() && leaves[a].weight <= packageWeight)) {
        merged.push_back(leaves[a++]);
      } else {
        merged.push_back(
            {packageWeight, -1, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b + 1)});
        b += 2;
      }
    }
  }
  // A symbol's length is the number of times it stands in the first 2n - 2
  // items of the top level, packages unfolded.
  std::vector<std::uint8_t> lengths(n, 0);
  std::vector<std::pair<std::size_t, std::uint32_t>> stack;
  for (std::uint32_t i = 0; i < 2 * n - 2; ++i) stack.emplace_back(levels.size() - 1, i);
  while (!stack.empty()) {
    const auto [level, i] = stack.back();
    stack.pop_back();
    const Item& item = levels[level][i];
    if (item.symbol >= 0) {
      ++lengths[static_cast<std::size_t>(item.symbol)];
    } else {
      stack.emplace_back(level - 1, item.left);
      stack.emplace_back(level - 1, item.right);
    }
  }
  return lengths;
}

}  // namespace fi::pack
