/*
 * Packs bytes as literals and back-references, coded with the LzhufTree declared for the decoder.
 * Each step looks for the longest earlier match, writes a symbol and then records the positions it
 * passed. No length or end mark is written.
 */
#include <array>
#include <unordered_map>

#include "fat/lzhuf.hpp"
#include "fat/writers/container_writers.hpp"

namespace fi::fat::writers {

namespace {

class BitWriter {
 public:
  // Fills each byte from its top bit; the unused bits of the last one stay zero. The bits 101
  // alone give A0h.
  void Bit(int bit) {
    if (used_ == 0) out_.push_back(0);
    if (bit != 0) out_.back() = static_cast<std::uint8_t>(out_.back() | (0x80 >> used_));
    used_ = (used_ + 1) % 8;
  }
  void Bits(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) Bit(static_cast<int>((value >> i) & 1U));
  }
  std::vector<std::uint8_t> Done() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
  int used_ = 0;
};

// Needs three bytes from at on, which callers ensure through kLzhufThreshold.
std::uint32_t Key(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint32_t>(in[at] | (in[at + 1] << 8) | (in[at + 2] << 16));
}

}  // namespace

std::vector<std::uint8_t> LzhufEncode(std::span<const std::uint8_t> in) {
  LzhufTree tree;
  BitWriter out;
  const auto symbol = [&](std::size_t s) {
    for (const int b : tree.CodeOf(s)) out.Bit(b);
    // Only after the code is written: a decoder can update its tree only once it knows the symbol.
    tree.Update(s);
  };
  // The last places each three bytes were seen, most recent last.
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> seen;
  constexpr std::size_t kCandidates = 8;
  // A match may reach back as far as the window holds what came before.
  constexpr std::size_t kReach = kLzhufWindow - kLzhufLongest - 1;
  std::size_t p = 0;
  while (p < in.size()) {
    std::size_t best = 0;
    std::size_t bestFrom = 0;
    if (in.size() - p > kLzhufThreshold) {
      auto& places = seen[Key(in, p)];
      for (auto it = places.rbegin(); it != places.rend(); ++it) {
        // Places run from newest to oldest, so the rest are farther still.
        if (p - *it > kReach) break;
        std::size_t n = 0;
        while (n < kLzhufLongest && p + n < in.size() && in[*it + n] == in[p + n]) ++n;
        // On a tie the nearer place stays.
        if (n > best) {
          best = n;
          bestFrom = *it;
        }
      }
    }
    const std::size_t step = best > kLzhufThreshold ? best : 1;
    if (best > kLzhufThreshold) {
      // Symbols up to 255 are literals; the shortest match used becomes 256.
      symbol(255 - kLzhufThreshold + best);
      const std::size_t distance = p - bestFrom - 1;
      const auto code = LzhufPositionCodeOf(distance >> 6);
      out.Bits(code.bits >> (8 - code.length), code.length);
      // The low six bits go out plain: distance 100 is 1 for the position code and 36 here.
      out.Bits(distance & 0x3F, 6);
    } else {
      symbol(in[p]);
    }
    // Positions inside a match are recorded too, so later matches can start there.
    for (std::size_t k = 0; k < step; ++k, ++p) {
      if (in.size() - p <= kLzhufThreshold) continue;
      auto& places = seen[Key(in, p)];
      places.push_back(p);
      if (places.size() > kCandidates) places.erase(places.begin());
    }
  }
  return out.Done();
}

}  // namespace fi::fat::writers
