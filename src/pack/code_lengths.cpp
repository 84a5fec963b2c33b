#include "pack/code_lengths.hpp"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace fi::pack {

namespace {

struct Item {
  std::uint64_t weight;
  std::vector<std::uint16_t> symbols;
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
  for (const std::uint16_t s : order) leaves.push_back({frequencies[s], {s}});

  std::vector<Item> list = leaves;
  for (int level = 1; level < maxLength; ++level) {
    std::vector<Item> packages;
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
      Item p{list[i].weight + list[i + 1].weight, std::move(list[i].symbols)};
      p.symbols.insert(p.symbols.end(), list[i + 1].symbols.begin(), list[i + 1].symbols.end());
      packages.push_back(std::move(p));
    }
    std::vector<Item> merged;
    merged.reserve(leaves.size() + packages.size());
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < leaves.size() || b < packages.size()) {
      if (b >= packages.size() || (a < leaves.size() && leaves[a].weight <= packages[b].weight)) {
        merged.push_back(leaves[a++]);
      } else {
        merged.push_back(std::move(packages[b++]));
      }
    }
    list = std::move(merged);
  }
  std::vector<std::uint8_t> lengths(n, 0);
  for (std::size_t i = 0; i < 2 * n - 2; ++i) {
    for (const std::uint16_t s : list[i].symbols) ++lengths[s];
  }
  return lengths;
}

}  // namespace fi::pack
