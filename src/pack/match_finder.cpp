/*
 * Buffers a sliding stretch of the input and finds earlier occurrences of the bytes at a position.
 * The caller makes the window reach a position, searches there with Longest or Pair, and then
 * calls Insert, so a position never matches itself. The tables hold positions in the input, not
 * addresses, so moving the buffer leaves the chains intact.
 */
#include "pack/match_finder.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace fi::pack {

namespace {

constexpr int kHashBits = 15;
constexpr std::size_t kChunk = 64 * 1024;

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// How many bytes from a and b agree, at most limit; a lies before b.
std::size_t CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t len = 0;
  while (len + 8 <= limit) {
    const std::uint64_t diff = Load64(a + len) ^ Load64(b + len);
    if (diff != 0) {
      // The first differing byte in memory is the lowest one on little-endian machines, the
      // highest on big-endian ones. If bytes 0 to 2 agree and byte 3 differs, 24 to 31 equal bits
      // precede the difference, and dividing by 8 gives 3.
      if constexpr (std::endian::native == std::endian::little) {
        return len + static_cast<std::size_t>(std::countr_zero(diff)) / 8;
      } else {
        return len + static_cast<std::size_t>(std::countl_zero(diff)) / 8;
      }
    }
    len += 8;
  }
  while (len < limit && a[len] == b[len]) ++len;
  return len;
}

}  // namespace

Window::Window(Input& in, std::size_t history, std::size_t lookahead)
    : in_(in), history_(history), lookahead_(lookahead), buf_(history + lookahead + kChunk) {}

// Keeps history_ bytes before pos, moves them and the unread rest to the front, then fills the
// buffer. With base_ 0, a history of 4096 and pos 70000, base_ becomes 65904. Pointers obtained
// from At() before this are stale afterwards.
void Window::Refill(std::uint64_t pos) {
  const std::uint64_t keep = pos > base_ + history_ ? pos - history_ : base_;
  const std::size_t kept = static_cast<std::size_t>(end_ - keep);
  std::memmove(buf_.data(), buf_.data() + (keep - base_), kept);
  base_ = keep;
  std::size_t filled = kept;
  while (filled < buf_.size()) {
    const std::size_t n = in_.Read(std::span<std::uint8_t>(buf_).subspan(filled));
    if (n == 0) {
      ended_ = true;
      break;
    }
    filled += n;
  }
  end_ = base_ + filled;
}

MatchFinder::MatchFinder(const Window& window, std::size_t maxDistance, std::size_t maxLength, int maxChain,
                         bool withPairs)
    : w_(window),
      maxDistance_(maxDistance),
      maxLength_(maxLength),
      maxChain_(maxChain),
      ringMask_(std::bit_ceil(maxDistance) - 1),
      head_(std::size_t{1} << kHashBits, kNone),
      prev_(ringMask_ + 1, kNone),
      pair_(withPairs ? std::size_t{1} << 16 : 0, kNone) {}

std::uint32_t MatchFinder::Hash(std::uint64_t pos) const {
  const std::uint8_t* p = w_.At(pos);
  const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | std::uint32_t{p[2]};
  return (v * 2654435761U) >> (32 - kHashBits);
}

void MatchFinder::Insert(std::uint64_t pos) {
  const std::uint64_t end = w_.End();
  if (!pair_.empty() && pos + 1 < end) {
    pair_[(std::size_t{w_[pos]} << 8) | w_[pos + 1]] = static_cast<std::uint32_t>(pos);
  }
  // The last two positions have no three bytes to hash, so they enter at most the pair table.
  if (pos + 2 >= end) return;
  const std::uint32_t h = Hash(pos);
  prev_[pos & ringMask_] = head_[h];
  head_[h] = static_cast<std::uint32_t>(pos);
}

// The ring of links holds the last ringMask_ + 1 positions; a link is read
// only for a position within maxDistance_, which it still holds.
Match MatchFinder::Longest(std::uint64_t pos, std::size_t over) const {
  // Distance 0 marks that no candidate has beaten `over` yet; the final check turns that into an
  // empty match.
  Match best{over, 0};
  if (pos + 2 >= w_.End()) return {};
  const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(maxLength_, w_.End() - pos));
  if (over >= limit) return {};
  const std::uint8_t* here = w_.At(pos);
  int chain = maxChain_;
  for (std::uint32_t cand = head_[Hash(pos)]; cand != kNone && chain-- > 0; cand = prev_[cand & ringMask_]) {
    const std::uint64_t distance = pos - cand;
    // Links lead to ever older positions, so the remaining candidates are too far away as well.
    if (distance > maxDistance_) break;
    const std::uint8_t* there = w_.At(cand);
    // A longer match agrees in the four bytes up to the best length's end.
    if (best.length >= 3) {
      // For a best length of 5 this compares offsets 2 to 5. The best length stays below limit
      // here, so the load ends inside the buffered bytes.
      if (Load32(there + best.length - 3) != Load32(here + best.length - 3)) continue;
    } else if (there[best.length] != here[best.length] || there[0] != here[0]) {
      continue;
    }
    const std::size_t len = CommonLength(there, here, limit);
    if (len > best.length) {
      best = {len, static_cast<std::size_t>(distance)};
      if (len == limit) break;
    }
  }
  return best.length >= 3 && best.distance > 0 ? best : Match{};
}

Match MatchFinder::Pair(std::uint64_t pos) const {
  assert(!pair_.empty());
  if (pos + 1 >= w_.End()) return {};
  const std::uint32_t cand = pair_[(std::size_t{w_[pos]} << 8) | w_[pos + 1]];
  if (cand == kNone || pos - cand > maxDistance_) return {};
  return {2, static_cast<std::size_t>(pos - cand)};
}

}  // namespace fi::pack
