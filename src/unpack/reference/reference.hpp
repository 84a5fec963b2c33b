#pragma once
// The straightforward decoders of methods 1 to 6: a byte at a time through a
// 16-bit bit buffer, a code read one bit per step, every output byte put on
// its own. They are what the fast decoders of decoders.hpp are checked
// against (the fuzz targets run both on the same input): the same bytes, the
// same status, the same packed bytes consumed and the same filler taken. So
// that a fault cannot hide in both, they share no code with the fast ones
// beyond the packed-byte source, the output sink and the status: the explode
// trees here are sets of codes and prefixes, not the fast decoder's counts,
// and the unreducer reads a stream of bytes and then its repeats, not the
// fast one's state machine. They are a library of the tests, the fuzz
// targets and the benchmarks, never linked into the programs.
#include <cstdint>

#include "unpack/packed_source.hpp"
#include "unpack/status.hpp"
#include "unpack/streams.hpp"

namespace fi::unpack::reference {

// The bit reader of the member state: a 16-bit buffer, next bit in bit 0.
// A group of up to 8 bits fetches a byte whenever fewer than 8 are buffered,
// even when enough are there; a single bit fetches only when none is left.
// The exact rule decides how many packed bytes a member consumes.
class BitReader {
 public:
  explicit BitReader(PackedSource& source) : source_(&source) {}

  unsigned Group(unsigned k) {
    if (count_ < 8) {
      buffer_ |= static_cast<unsigned>(source_->Next() & 0xFF) << count_;
      count_ += 8;
    }
    const unsigned v = buffer_ & ((1u << k) - 1);
    buffer_ >>= k;
    count_ -= k;
    return v;
  }
  unsigned ReadBits(unsigned n) {
    if (n <= 8) return Group(n);
    const unsigned low = Group(8);
    return (Group(n - 8) << 8) | low;
  }
  unsigned ReadOneBit() {
    if (count_ == 0) {
      buffer_ = static_cast<unsigned>(source_->Next() & 0xFF);
      count_ = 8;
    }
    const unsigned bit = buffer_ & 1u;
    buffer_ >>= 1;
    --count_;
    return bit;
  }
  [[nodiscard]] bool Overrun() const { return source_->Overrun(); }

 private:
  PackedSource* source_;
  unsigned buffer_ = 0;
  unsigned count_ = 0;
};

// The circular history of recent output shared by unreduce and explode.
// Zero-filled at the start of a member, so a copy that reaches back before
// the first byte yields zeros.
class SlidingWindow {
 public:
  // `bytes` holds `size` bytes (4,096 or 8,192), a power of two.
  SlidingWindow(std::uint8_t* bytes, unsigned size) : bytes_(bytes), mask_(size - 1) {
    for (unsigned i = 0; i < size; ++i) bytes_[i] = 0;
  }
  void Emit(OutputSink& sink, std::uint8_t b) {
    sink.Put(b);
    bytes_[pos_] = b;
    pos_ = (pos_ + 1) & mask_;
  }
  // Source and write position move together, so a short distance repeats
  // the last bytes.
  void Copy(OutputSink& sink, unsigned distance, unsigned length) {
    unsigned source = (pos_ - distance) & mask_;
    for (unsigned i = 0; i < length; ++i) {
      Emit(sink, bytes_[source]);
      source = (source + 1) & mask_;
    }
  }

 private:
  std::uint8_t* bytes_;
  unsigned mask_;
  unsigned pos_ = 0;
};

Status Unshrink(PackedSource& source, OutputSink& sink, TableMemory& memory);
Status Unreduce(unsigned factor, PackedSource& source, OutputSink& sink, TableMemory& memory);
Status Explode(std::uint16_t flags, PackedSource& source, OutputSink& sink, TableMemory& memory);

}  // namespace fi::unpack::reference
