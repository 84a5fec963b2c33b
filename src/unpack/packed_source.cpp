#include "unpack/packed_source.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace fi::unpack {

void OutputSink::PutBlock(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && !failed_) {
    if (count_ == limit_) {
      overshoot_ = true;
      return;
    }
    const std::size_t room = std::min<std::size_t>(capacity_ - pos_, limit_ - count_);
    const std::size_t n = std::min(room, bytes.size());
    std::memcpy(buffer_ + pos_, bytes.data(), n);
    pos_ += n;
    count_ += static_cast<std::uint32_t>(n);
    bytes = bytes.subspan(n);
    if (pos_ == capacity_) Flush();
  }
}

bool OutputSink::Flush() {
  if (pos_ == 0 || failed_) return !failed_;
  crc_ = static_cast<std::uint32_t>(crc32(crc_, buffer_, static_cast<uInt>(pos_)));
  const std::span<const std::uint8_t> block(buffer_, pos_);
  pos_ = 0;
  if (file_->Write(block) != block.size()) failed_ = true;
  return !failed_;
}

std::uint32_t OutputSink::Crc() const {
  return static_cast<std::uint32_t>(crc32(crc_, buffer_, static_cast<uInt>(pos_)));
}

}  // namespace fi::unpack
