#pragma once
// The decoders read their bits least significant first out of each byte, so
// every field goes in that way; only tree codes of imploded data are sent
// with their most significant bit first.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fi::pack {

class BitWriter {
 public:
  void Put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) PutBit((value >> i) & 1U);
  }

  void PutMsbFirst(std::uint32_t code, int count) {
    for (int i = count - 1; i >= 0; --i) PutBit((code >> i) & 1U);
  }

  void PutBit(std::uint32_t bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (bit << used_));
    used_ = (used_ + 1) & 7;
  }

  std::size_t BitCount() const { return bytes_.size() * 8 - (used_ == 0 ? 0 : 8 - used_); }

  // The last byte is padded with 0 bits: the decoders take what they need of
  // it and nothing after it, so the member ends in the byte of its last bit.
  std::vector<std::uint8_t> Finish() && { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  int used_ = 0;
};

}  // namespace fi::pack
