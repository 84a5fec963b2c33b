#include <cstdint>

#include "unpack/decoders.hpp"
#include "unpack/reference_decoders.hpp"

namespace fi::unpack::reference {

namespace {

constexpr unsigned kMaxFollowers = 32;
constexpr std::uint8_t kMarker = 0x90;

struct FollowerSet {
  std::uint16_t count;
  std::uint8_t followers[kMaxFollowers];
};

// The repeat marker's state machine. State 0 passes bytes through, 1 has seen
// the marker, 2 waits for an extra length byte, 3 for the low distance byte.
class ReducedFeeder {
 public:
  ReducedFeeder(unsigned factor, SlidingWindow& window, OutputSink& sink)
      : factor_(factor), mask_(0xFFu >> factor), window_(window), sink_(sink) {}

  void Feed(std::uint8_t x) {
    switch (state_) {
      case 0:
        if (x == kMarker) {
          state_ = 1;
        } else {
          window_.Emit(sink_, x);
        }
        break;
      case 1:
        if (x == 0) {
          window_.Emit(sink_, kMarker);
          state_ = 0;
        } else {
          v_ = x;
          length_ = x & mask_;
          state_ = length_ == mask_ ? 2 : 3;
        }
        break;
      case 2:
        length_ += x;
        state_ = 3;
        break;
      default: {
        // The top `factor` bits of V are the high byte of distance - 1.
        const unsigned distance = (static_cast<unsigned>(v_) >> (8 - factor_)) * 256 + x + 1;
        window_.Copy(sink_, distance, length_ + 3);
        state_ = 0;
        break;
      }
    }
  }

 private:
  unsigned factor_;
  unsigned mask_;
  SlidingWindow& window_;
  OutputSink& sink_;
  unsigned state_ = 0;
  std::uint8_t v_ = 0;
  unsigned length_ = 0;
};

}  // namespace

Status Unreduce(unsigned factor, PackedSource& source, OutputSink& sink, TableMemory& memory) {
  TableBlock<FollowerSet> sets(memory, 256);
  TableBlock<std::uint8_t> windowBytes(memory, 4096);
  if (!sets.ok() || !windowBytes.ok()) return Status::kNoMemory;
  BitReader bits(source);
  for (int c = 255; c >= 0; --c) {
    FollowerSet& set = sets[static_cast<unsigned>(c)];
    if (bits.Overrun()) return Status::kCorrupt;
    set.count = static_cast<std::uint16_t>(bits.ReadBits(6));
    // The count field reaches 63, a set holds 32; more is damage.
    if (set.count > kMaxFollowers) return Status::kCorrupt;
    for (unsigned i = 0; i < set.count; ++i) {
      if (bits.Overrun()) return Status::kCorrupt;
      set.followers[i] = static_cast<std::uint8_t>(bits.ReadBits(8));
    }
  }
  SlidingWindow window(windowBytes.get(), 4096);
  ReducedFeeder feeder(factor, window, sink);
  unsigned last = 0;
  do {
    if (bits.Overrun()) return Status::kCorrupt;
    if (sink.Failed()) return Status::kWriteFailed;
    const FollowerSet& set = sets[last];
    unsigned x;
    if (set.count == 0 || bits.ReadBits(1) == 1) {
      x = bits.ReadBits(8);
    } else {
      const unsigned index = bits.ReadBits(FollowerIndexBits(set.count));
      // The index field can name slots past the count; valid data never does.
      if (index >= set.count) return Status::kCorrupt;
      x = set.followers[index];
    }
    feeder.Feed(static_cast<std::uint8_t>(x));
    last = x;
  } while (!sink.Done());
  return SinkStatus(sink);
}

}  // namespace fi::unpack::reference
