#pragma once
// The decoders read their bits least significant first out of each byte, so
// every field goes in that way; only tree codes of imploded data are sent
// with their most significant bit first (the trees keep them reversed).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/streams.hpp"

namespace fi::pack {

class BitWriter {
 public:
  explicit BitWriter(Output& out) : out_(out) { block_.reserve(kBlock + 8); }

  // count from 1 to 32; bits of value above count are ignored.
  void Put(std::uint32_t value, int count) {
    acc_ |= (std::uint64_t{value} & ((std::uint64_t{1} << count) - 1)) << used_;
    used_ += count;
    if (used_ >= 32) {
      for (int i = 0; i < 4; ++i) block_.push_back(static_cast<std::uint8_t>(acc_ >> (8 * i)));
      acc_ >>= 32;
      used_ -= 32;
      if (block_.size() >= kBlock) Drain();
    }
  }

  void PutBit(std::uint32_t bit) { Put(bit, 1); }

  std::uint64_t BitCount() const {
    return (written_ + block_.size()) * 8 + static_cast<std::uint64_t>(used_);
  }

  // The last byte is padded with 0 bits: the decoders take what they need of
  // it and nothing after it, so the member ends in the byte of its last bit.
  void Finish() {
    while (used_ > 0) {
      block_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      used_ = used_ > 8 ? used_ - 8 : 0;
    }
    Drain();
  }

 private:
  static constexpr std::size_t kBlock = 16 * 1024;

  void Drain() {
    if (block_.empty()) return;
    written_ += block_.size();
    out_.Write(block_);
    block_.clear();
  }

  Output& out_;
  std::vector<std::uint8_t> block_;
  std::uint64_t acc_ = 0;
  int used_ = 0;
  std::uint64_t written_ = 0;
};

// The code of count bits with its bit order turned round.
inline std::uint32_t Reversed(std::uint32_t code, int count) {
  std::uint32_t r = 0;
  for (int i = 0; i < count; ++i) r |= ((code >> i) & 1U) << (count - 1 - i);
  return r;
}

}  // namespace fi::pack
