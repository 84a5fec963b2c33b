#include "unpack/packed_source.hpp"

#include <algorithm>
#include <cstring>

#include "unpack/crc32.hpp"

namespace fi::unpack {

void OutputSink::PutBlock(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && !failed_) {
    const std::size_t room = Room();
    if (room == 0) {
      overshoot_ = true;
      return;
    }
    const std::size_t n = std::min(room, bytes.size());
    std::memcpy(cur_, bytes.data(), n);
    bytes = bytes.subspan(n);
    Advance(n);
  }
}

bool OutputSink::Flush() {
  const std::size_t n = Buffered();
  if (n == 0) return !failed_;
  if (history_ != nullptr) {
    // Only the last window's worth can still be reached by a copy.
    const std::size_t size = historyMask_ + 1u;
    const std::size_t take = std::min(n, size);
    const std::size_t at = (base_ + n - take) & historyMask_;
    const std::size_t first = std::min(take, size - at);
    std::memcpy(history_ + at, cur_ - take, first);
    std::memcpy(history_, cur_ - take + first, take - first);
  }
  base_ += static_cast<std::uint32_t>(n);
  cur_ = begin_;
  SetStop();
  // After a failed write nothing more goes out; the decoder stops at its
  // next step and the member fails.
  if (failed_) return false;
  crc_ = Crc32(crc_, begin_, n);
  if (file_->Write(std::span<const std::uint8_t>(begin_, n)) != n) failed_ = true;
  return !failed_;
}

std::uint32_t OutputSink::Crc() const { return Crc32(crc_, begin_, Buffered()); }

void SlidingWindow::Copy(unsigned distance, unsigned length) {
  // In pieces up to a write of the buffer, which brings the window up to
  // date for the rest; past the member's size the sink records the overshoot.
  while (length > 0) {
    const std::size_t room = sink_->Room();
    if (room == 0) {
      // Beyond the member's size: the sink records it and writes nothing.
      static constexpr std::uint8_t kAny = 0;
      sink_->PutBlock(std::span<const std::uint8_t>(&kAny, 1));
      return;
    }
    const unsigned n = length < room ? length : static_cast<unsigned>(room);
    CopyBack(sink_->Cursor(), sink_->Buffered(), sink_->Count(), bytes_, mask_, distance, n);
    sink_->Advance(n);
    length -= n;
  }
}

}  // namespace fi::unpack
