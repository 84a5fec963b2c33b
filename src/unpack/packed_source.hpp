#pragma once
// The decoders' side of a member: the packed bytes coming in, the bit reader
// over them, and the sink the decoded bytes go out through. The hot paths are
// inline pointer steps; a virtual call happens once per chunk of input and once
// per full output buffer, never per byte.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // Bytes left in the current chunk, for the bit reader's loads of eight.
  [[nodiscard]] std::size_t Buffered() const { return static_cast<std::size_t>(end_ - cur_); }
  [[nodiscard]] const std::uint8_t* Position() const { return cur_; }
  void Skip(std::size_t n) { cur_ += n; }
  // Gives back bytes taken ahead of need; they all lie in the current chunk.
  void Unread(std::size_t n) { cur_ -= n; }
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

// The bit reader of the member state, behaving as a 16-bit buffer with the
// next bit in bit 0: a group of up to 8 bits fetches a byte whenever fewer
// than 8 are buffered, even when enough are there; a single bit fetches only
// when none is left. That rule decides how many packed bytes a member
// consumes, which shows in the progress bar, in where the FFh filler starts
// and in its limit of 16, so `count_` follows it exactly.
//
// The real buffer holds 64 bits: when the rule calls for a byte and the
// current chunk has eight left, seven are taken at once, and a table decoder
// may top the buffer up the same way. Bytes taken ahead never come from an
// earlier chunk (a chunk is left only by a fetch the rule itself makes, with
// nothing taken ahead), so they can always be handed back to the source, and
// filler is only ever taken one byte at a time, when the rule asks for it.
class BitReader {
 public:
  explicit BitReader(PackedSource& source) : source_(&source) {}
  ~BitReader() { source_->Unread((avail_ - count_) / 8); }
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  unsigned Group(unsigned k) {
    if (count_ < 8) {
      count_ += 8;
      if (avail_ < count_) Fetch();
    }
    const auto v = static_cast<unsigned>(bits_) & ((1u << k) - 1);
    bits_ >>= k;
    avail_ -= k;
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
      count_ = 8;
      if (avail_ < 8) Fetch();
    }
    const auto bit = static_cast<unsigned>(bits_) & 1u;
    bits_ >>= 1;
    --avail_;
    --count_;
    return bit;
  }
  [[nodiscard]] bool Overrun() const { return source_->Overrun(); }

  // For table decoding: true when the next n bits (n up to 56) are buffered,
  // topping up from the current chunk if it can. Near the chunk's end the
  // bytes left in it are taken one by one, so that the codes of a chunk's
  // last bytes are looked up as well; bytes of the next chunk never are.
  bool Ensure(unsigned n) {
    if (avail_ >= n) [[likely]]
      return true;
    if (source_->Buffered() >= 8) {
      Bulk();
    } else {
      for (std::size_t left = source_->Buffered(); left > 0 && avail_ <= 56; --left) {
        bits_ |= static_cast<std::uint64_t>(*source_->Position()) << avail_;
        source_->Skip(1);
        avail_ += 8;
      }
    }
    return avail_ >= n;
  }
  [[nodiscard]] std::uint64_t Peek() const { return bits_; }
  // The whole state, for decoder loops that keep it in registers.
  struct State {
    std::uint64_t bits;
    unsigned avail;
    unsigned count;
  };
  [[nodiscard]] State Save() const { return {bits_, avail_, count_}; }
  void Restore(const State& s) {
    bits_ = s.bits;
    avail_ = s.avail;
    count_ = s.count;
  }
  [[nodiscard]] PackedSource& Source() const { return *source_; }
  // Takes n buffered bits as n single-bit reads would.
  void TakeSingleBits(unsigned n) {
    if (n > count_) count_ += (n - count_ + 7) & ~7u;
    count_ -= n;
    bits_ >>= n;
    avail_ -= n;
  }

 private:
  // The rule takes a byte and none is buffered ahead.
  void Fetch() {
    if (source_->Buffered() >= 8) {
      Bulk();
    } else {
      bits_ |= static_cast<std::uint64_t>(source_->Next() & 0xFF) << avail_;
      avail_ += 8;
    }
  }
  void Bulk() {
    std::uint64_t w;
    std::memcpy(&w, source_->Position(), sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    // Bits of the eighth byte land above avail_; the next load puts the same
    // bits in the same place.
    bits_ |= w << avail_;
    const unsigned n = (63 - avail_) >> 3;
    source_->Skip(n);
    avail_ += 8 * n;
  }

  PackedSource* source_;
  std::uint64_t bits_ = 0;
  unsigned avail_ = 0;  // bits really buffered
  unsigned count_ = 0;  // bits the 16-bit reader would hold
};

// The bit reader's state in registers, for decoder loops that run while the
// current chunk holds at least 8 more bytes: the same byte rule (`count`),
// with loads of eight straight from the chunk (`avail`).
struct BitRegisters {
  explicit BitRegisters(const BitReader::State& s) : bits(s.bits), avail(s.avail), count(s.count) {}
  [[nodiscard]] BitReader::State State() const { return {bits, avail, count}; }

  // At least 56 bits buffered afterwards; 8 bytes must be left at `in`.
  void TopUp(const std::uint8_t*& in) {
    if (avail >= 56) return;
    std::uint64_t w;
    std::memcpy(&w, in, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    bits |= w << avail;
    const unsigned n = (63 - avail) >> 3;
    in += n;
    avail += 8 * n;
  }
  // Group, ReadOneBit and TakeSingleBits of BitReader, with the bits there.
  // The count is kept without branches: which way it goes depends on the
  // data and would be guessed wrong half the time.
  unsigned Group(unsigned k) {
    // The count is below 16: or-ing in 8 adds 8 exactly when it is below 8,
    // and compilers turn the plain test into a branch.
    count |= 8u;
    const auto v = static_cast<unsigned>(bits) & ((1u << k) - 1);
    bits >>= k;
    avail -= k;
    count -= k;
    return v;
  }
  unsigned OneBit() {
    count = (count == 0 ? 8u : count) - 1;
    const auto bit = static_cast<unsigned>(bits) & 1u;
    bits >>= 1;
    --avail;
    return bit;
  }
  // n single bits: the count runs down, refilled by 8 each time it is empty.
  void TakeSingleBits(unsigned n) {
    const unsigned left = count - n;
    count = n > count ? left & 7u : left;
    bits >>= n;
    avail -= n;
  }

  std::uint64_t bits;
  unsigned avail;
  unsigned count;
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
      : begin_(buffer.data()), end_(begin_ + buffer.size()), cur_(begin_), file_(&file), limit_(limit) {
    SetStop();
  }

  void Put(std::uint8_t b) {
    if (cur_ == stop_) [[unlikely]] {
      overshoot_ = true;
      return;
    }
    *cur_++ = b;
    // A full buffer is written at once, as the DOS program did: a member that
    // fails later has its full blocks on the disk.
    if (cur_ == end_) [[unlikely]]
      Flush();
  }
  // Several bytes at once, for stored members.
  void PutBlock(std::span<const std::uint8_t> bytes);
  // Writes what the buffer holds; false (and Failed()) on a short write.
  bool Flush();
  // The CRC-32 of everything put so far, written or not.
  [[nodiscard]] std::uint32_t Crc() const;
  [[nodiscard]] std::uint32_t Count() const { return base_ + Buffered(); }
  [[nodiscard]] std::uint32_t Limit() const { return limit_; }
  [[nodiscard]] bool Done() const { return Count() >= limit_; }
  [[nodiscard]] bool Failed() const { return failed_; }
  [[nodiscard]] bool Overshoot() const { return overshoot_; }

  // For the decoders' block moves: how many bytes can go in before the
  // buffer is full or the member's size is reached, where they go, and the
  // bytes put since the last write.
  [[nodiscard]] std::size_t Room() const { return static_cast<std::size_t>((stop_ ? stop_ : end_) - cur_); }
  [[nodiscard]] std::uint8_t* Cursor() const { return cur_; }
  [[nodiscard]] std::uint32_t Buffered() const { return static_cast<std::uint32_t>(cur_ - begin_); }
  [[nodiscard]] const std::uint8_t* BufferStart() const { return begin_; }
  // After n bytes were placed at Cursor(), n at most Room().
  void Advance(std::size_t n) {
    cur_ += n;
    if (cur_ == end_) Flush();
  }
  // A circular history of `size` bytes (a power of two) that every write
  // brings up to date: byte p of the output lies at p mod size.
  void KeepHistory(std::uint8_t* history, unsigned size) {
    history_ = history;
    historyMask_ = size - 1;
  }

 private:
  void SetStop() {
    const std::uint32_t left = limit_ - base_;
    stop_ = left < static_cast<std::size_t>(end_ - begin_) ? begin_ + left : nullptr;
  }

  std::uint8_t* begin_;
  std::uint8_t* end_;
  std::uint8_t* cur_;
  std::uint8_t* stop_ = nullptr;  // where the member's size is reached, if in this buffer
  OutputFile* file_;
  std::uint32_t limit_;
  std::uint32_t base_ = 0;  // bytes written before the buffer's start
  std::uint32_t crc_ = 0;   // zlib's convention: pre- and post-inverted inside
  std::uint8_t* history_ = nullptr;
  unsigned historyMask_ = 0;
  bool failed_ = false;
  bool overshoot_ = false;
};

// How a decoder run ended as far as the sink can tell: a failed write wins,
// then a byte beyond the member's size.
inline Status SinkStatus(const OutputSink& sink) {
  if (sink.Failed()) return Status::kWriteFailed;
  if (sink.Overshoot()) return Status::Corrupt(reason::kPastSize);
  return Status::kOk;
}

// Copies `length` bytes from `distance` back to `dst`, output position
// `count` and `buffered` bytes into the output buffer: what lies before the
// buffer from the window, the rest from the buffer itself. Bytes before the
// member's first are zeros, as from the cleared window of the DOS program.
inline void CopyBack(std::uint8_t* dst, std::uint32_t buffered, std::uint32_t count,
                     const std::uint8_t* window, unsigned mask, unsigned distance, unsigned length) {
  unsigned done = 0;
  if (distance > buffered) {
    const unsigned n = distance - buffered < length ? distance - buffered : length;
    const unsigned zeros = distance <= count ? 0 : distance - count < n ? distance - count : n;
    std::memset(dst, 0, zeros);
    const unsigned size = mask + 1;
    const unsigned at = (count - distance + zeros) & mask;
    const unsigned first = n - zeros < size - at ? n - zeros : size - at;
    std::memcpy(dst + zeros, window + at, first);
    std::memcpy(dst + zeros + first, window, n - zeros - first);
    done = n;
  }
  std::uint8_t* d = dst + done;
  const std::uint8_t* s = d - distance;
  unsigned n = length - done;
  if (distance >= n) {
    std::memcpy(d, s, n);
    return;
  }
  // The copy overlaps its own output: pieces no longer than the distance.
  if (distance >= 8) {
    for (; n >= 8; n -= 8, d += 8, s += 8) std::memcpy(d, s, 8);
  }
  for (; n > 0; --n) *d++ = *s++;
}

// The same for decoder loops that leave at least 16 bytes of slack behind
// dst + length in the output buffer: within the buffer it moves 16 or 8
// bytes at a time and may write a little beyond the copy, where the next
// output goes anyway.
inline void CopyBackWithSlack(std::uint8_t* dst, std::uint32_t buffered, std::uint32_t count,
                              const std::uint8_t* window, unsigned mask, unsigned distance, unsigned length) {
  // Most copies are short and from well back in the buffer: one move, and
  // one branch that is rarely guessed wrong.
  if ((length <= 16) & (distance >= 16) & (distance <= buffered)) [[likely]] {
    std::memcpy(dst, dst - distance, 16);
    return;
  }
  if (distance > buffered) {
    CopyBack(dst, buffered, count, window, mask, distance, length);
    return;
  }
  const std::uint8_t* s = dst - distance;
  std::uint8_t* const end = dst + length;
  if (distance >= 16) {
    // Every piece reads only bytes written before it.
    for (; dst < end; dst += 16, s += 16) std::memcpy(dst, s, 16);
  } else if (distance >= 8) {
    for (; dst < end; dst += 8, s += 8) std::memcpy(dst, s, 8);
  } else if (distance == 1) {
    std::memset(dst, *s, length);
  } else {
    for (; dst < end; ++dst, ++s) *dst = *s;
  }
}

// The circular history of recent output shared by unreduce and explode.
// Bytes not yet written are read from the output buffer itself; the window
// holds only what came before it, brought up to date by the sink at every
// write. A copy that reaches back before the member's first byte yields
// zeros without the window being cleared first (a member of a few bytes
// would otherwise pay for clearing 8 KB): the window is read only for bytes
// the sink has written and put there, and before the first byte are zeros.
class SlidingWindow {
 public:
  // `bytes` holds `size` bytes (4,096 or 8,192), a power of two.
  SlidingWindow(std::uint8_t* bytes, unsigned size, OutputSink& sink)
      : bytes_(bytes), mask_(size - 1), sink_(&sink) {
    sink.KeepHistory(bytes_, size);
  }
  ~SlidingWindow() { sink_->KeepHistory(nullptr, 0); }
  SlidingWindow(const SlidingWindow&) = delete;
  SlidingWindow& operator=(const SlidingWindow&) = delete;

  void Emit(std::uint8_t b) { sink_->Put(b); }
  // Copies `length` bytes from `distance` back (1 to the window size); source
  // and write position move together, so a short distance repeats the last
  // bytes.
  void Copy(unsigned distance, unsigned length);
  [[nodiscard]] unsigned Size() const { return mask_ + 1; }
  [[nodiscard]] const std::uint8_t* Bytes() const { return bytes_; }
  [[nodiscard]] unsigned Mask() const { return mask_; }

 private:
  std::uint8_t* bytes_;
  unsigned mask_;
  OutputSink* sink_;
};

}  // namespace fi::unpack
