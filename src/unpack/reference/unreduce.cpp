// Reducing, written from the format's rules alone. The packed data codes a
// stream of bytes, each predicted from the byte before it by that byte's
// follower set; the stream in turn holds literal bytes and repeats, a
// repeat being introduced by the byte 90h (DLE):
//
//   DLE 00            the byte 90h itself
//   DLE V [L] D       a repeat: length V & mask, plus L when that is all
//                     ones; distance (V >> (8 - factor)) * 256 + D + 1;
//                     length + 3 bytes copied
//
// where mask is FFh >> factor. The follower sets come first, for the bytes
// 255 down to 0: six bits of count, then that many bytes of eight bits.
// Then each byte of the stream is: eight plain bits after an empty set,
// otherwise a flag bit; 1 is eight plain bits again, 0 an index into the
// set in as many bits as the set's last index needs, at least one.
//
// The DOS decoder tested the member's size and the filler limit once per
// byte of the stream, also in the middle of a repeat, and decoded the first
// byte before any size test; the follower sets it read with the filler
// tested before every field.
#include <cstdint>
#include <vector>

#include "unpack/reference/reference.hpp"

namespace fi::unpack::reference {

namespace {

constexpr std::uint8_t kDle = 0x90;
constexpr unsigned kLargestSet = 32;

// Enough bits for the values 0 to n - 1, at least one.
unsigned IndexWidth(unsigned n) {
  unsigned width = 1;
  while ((1u << width) < n) ++width;
  return width;
}

class Reducer {
 public:
  Reducer(unsigned factor, BitReader& bits, OutputSink& sink, SlidingWindow& window)
      : factor_(factor), bits_(bits), sink_(sink), window_(window) {}

  Status ReadSets() {
    for (int c = 255; c >= 0; --c) {
      std::vector<std::uint8_t>& set = sets_[static_cast<unsigned>(c)];
      if (bits_.Overrun()) return Status::Corrupt(reason::kDataCutShort);
      const unsigned n = bits_.ReadBits(6);
      if (n > kLargestSet) return Status::Corrupt(reason::kFollowerSetTooLarge);
      for (unsigned i = 0; i < n; ++i) {
        if (bits_.Overrun()) return Status::Corrupt(reason::kDataCutShort);
        set.push_back(static_cast<std::uint8_t>(bits_.ReadBits(8)));
      }
    }
    return Status::kOk;
  }

  Status Expand() {
    const unsigned mask = 0xFFu >> factor_;
    for (;;) {
      std::uint8_t x;
      if (!Next(x)) return end_;
      if (x != kDle) {
        window_.Emit(sink_, x);
        continue;
      }
      std::uint8_t v;
      if (!Next(v)) return end_;
      if (v == 0) {
        window_.Emit(sink_, kDle);
        continue;
      }
      unsigned length = v & mask;
      if (length == mask) {
        std::uint8_t more;
        if (!Next(more)) return end_;
        length += more;
      }
      std::uint8_t d;
      if (!Next(d)) return end_;
      const unsigned distance = (static_cast<unsigned>(v) >> (8 - factor_)) * 256 + d + 1;
      window_.Copy(sink_, distance, length + 3);
    }
  }

 private:
  // The next byte of the stream; false when decoding stops, with how it
  // ended in end_.
  bool Next(std::uint8_t& x) {
    if (started_ && sink_.Done()) {
      end_ = SinkStatus(sink_);
      return false;
    }
    started_ = true;
    if (bits_.Overrun()) {
      end_ = Status::Corrupt(reason::kDataCutShort);
      return false;
    }
    if (sink_.Failed()) {
      end_ = Status::kWriteFailed;
      return false;
    }
    const std::vector<std::uint8_t>& set = sets_[previous_];
    if (set.empty() || bits_.ReadBits(1) == 1) {
      x = static_cast<std::uint8_t>(bits_.ReadBits(8));
    } else {
      const unsigned index = bits_.ReadBits(IndexWidth(static_cast<unsigned>(set.size())));
      if (index >= set.size()) {
        end_ = Status::Corrupt(reason::kFollowerPastCount);
        return false;
      }
      x = set[index];
    }
    previous_ = x;
    return true;
  }

  unsigned factor_;
  BitReader& bits_;
  OutputSink& sink_;
  SlidingWindow& window_;
  std::vector<std::uint8_t> sets_[256];
  unsigned previous_ = 0;
  bool started_ = false;
  Status end_;
};

}  // namespace

Status Unreduce(unsigned factor, PackedSource& source, OutputSink& sink, TableMemory& memory) {
  // The DOS program's blocks: the 256 sets of a count word and 32 followers
  // each, and the window.
  TableBlock<std::uint8_t> setBlock(memory, 256 * (2 + kLargestSet));
  TableBlock<std::uint8_t> windowBytes(memory, 4096);
  if (!setBlock.ok() || !windowBytes.ok()) return Status::kNoMemory;
  BitReader bits(source);
  SlidingWindow window(windowBytes.get(), 4096);
  Reducer reducer(factor, bits, sink, window);
  if (const Status s = reducer.ReadSets(); s != Status::kOk) return s;
  return reducer.Expand();
}

}  // namespace fi::unpack::reference
