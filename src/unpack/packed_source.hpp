#pragma once
// The decoders' side of a member: the packed bytes coming in, the bit reader
// over them, and the sink the decoded bytes go out through. The hot paths are
// inline pointer steps; a virtual call happens once per chunk of input and once
// per full output buffer, never per byte.
#include <cstddef>
#include <cstdint>
#include <span>

#include "unpack/status.hpp"
#include "unpack/streams.hpp"

namespace fi::unpack {

// Hands out the member's compressed data in chunks; an empty chunk means the
// compressed size is used up (or the archive ended early).
class ByteFeed {
 public:
  virtual ~ByteFeed() = default;
  // Called only when the previous chunk has been consumed entirely.
  virtual std::span<const std::uint8_t> NextChunk() = 0;
};

// A feed over bytes already in memory (tests, fuzzing).
class MemoryFeed final : public ByteFeed {
 public:
  explicit MemoryFeed(std::span<const std::uint8_t> data) : data_(data) {}
  std::span<const std::uint8_t> NextChunk() override {
    const auto chunk = data_;
    data_ = {};
    return chunk;
  }

 private:
  std::span<const std::uint8_t> data_;
};

// NextPackedByte: the member's bytes, then -1 for ever. A decoder that keeps
// reading past the end of its data only ever sees FFh bytes; a valid stream
// reads at most a few of them (the bit reader's look-ahead, the one code the
// unshrinker reads beyond its last), so more than 16 can only mean damage.
// Without that bound ten bytes that claim two gigabytes would fill the disk.
class PackedSource {
 public:
  static constexpr std::uint32_t kMaxFiller = 16;

  explicit PackedSource(ByteFeed& feed) : feed_(&feed) {}

  int Next() {
    if (cur_ != end_) [[likely]]
      return *cur_++;
    return Refill();
  }
  // The rest of the current chunk, or the next one; empty at the end. For
  // stored members, which copy rather than decode.
  std::span<const std::uint8_t> TakeChunk() {
    if (cur_ == end_) {
      const auto chunk = feed_->NextChunk();
      cur_ = chunk.data();
      end_ = cur_ + chunk.size();
    }
    const std::span<const std::uint8_t> rest(cur_, end_);
    cur_ = end_;
    return rest;
  }
  [[nodiscard]] bool Overrun() const { return filler_ > kMaxFiller; }
  [[nodiscard]] std::uint32_t FillerTaken() const { return filler_; }
  // Bytes of the current chunk not yet taken, so the feed can settle up.
  [[nodiscard]] std::size_t UnreadInChunk() const { return static_cast<std::size_t>(end_ - cur_); }

 private:
  int Refill() {
    const auto chunk = feed_->NextChunk();
    if (chunk.empty()) {
      ++filler_;
      return -1;
    }
    cur_ = chunk.data();
    end_ = cur_ + chunk.size();
    return *cur_++;
  }

  ByteFeed* feed_;
  const std::uint8_t* cur_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint32_t filler_ = 0;
};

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

// WriteOutputByte and FlushOutput: decoded bytes collect in the output buffer
// and go to the file a buffer at a time. The CRC is taken over each block as
// it is written, which gives the same register as a table step per byte.
//
// The sink takes no more than the member's size. A valid member ends its
// last string or copy exactly there; a byte beyond it is recorded as an
// overshoot, which makes the member damaged, and is not written.
class OutputSink {
 public:
  OutputSink(std::span<std::uint8_t> buffer, OutputFile& file, std::uint32_t limit)
      : buffer_(buffer.data()), capacity_(buffer.size()), file_(&file), limit_(limit) {}

  void Put(std::uint8_t b) {
    if (count_ == limit_) [[unlikely]] {
      overshoot_ = true;
      return;
    }
    buffer_[pos_++] = b;
    ++count_;
    if (pos_ == capacity_) [[unlikely]]
      Flush();
  }
  // Several bytes at once, for stored members.
  void PutBlock(std::span<const std::uint8_t> bytes);
  // Writes what the buffer holds; false (and Failed()) on a short write.
  bool Flush();
  // The CRC-32 of everything put so far, written or not.
  [[nodiscard]] std::uint32_t Crc() const;
  [[nodiscard]] std::uint32_t Count() const { return count_; }
  [[nodiscard]] std::uint32_t Limit() const { return limit_; }
  [[nodiscard]] bool Done() const { return count_ >= limit_; }
  [[nodiscard]] bool Failed() const { return failed_; }
  [[nodiscard]] bool Overshoot() const { return overshoot_; }

 private:
  std::uint8_t* buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  OutputFile* file_;
  std::uint32_t limit_;
  std::uint32_t count_ = 0;
  std::uint32_t crc_ = 0;  // zlib's convention: pre- and post-inverted inside
  bool failed_ = false;
  bool overshoot_ = false;
};

// How a decoder run ended as far as the sink can tell: a failed write wins,
// then a byte beyond the member's size.
inline Status SinkStatus(const OutputSink& sink) {
  if (sink.Failed()) return Status::kWriteFailed;
  if (sink.Overshoot()) return Status::kCorrupt;
  return Status::kOk;
}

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
  // Copies `length` bytes from `distance` back; source and write position
  // move together, so a short distance repeats the last bytes.
  void Copy(OutputSink& sink, unsigned distance, unsigned length) {
    unsigned source = (pos_ - distance) & mask_;
    for (unsigned i = 0; i < length; ++i) {
      Emit(sink, bytes_[source]);
      source = (source + 1) & mask_;
    }
  }
  [[nodiscard]] unsigned Size() const { return mask_ + 1; }

 private:
  std::uint8_t* bytes_;
  unsigned mask_;
  unsigned pos_ = 0;
};

}  // namespace fi::unpack
