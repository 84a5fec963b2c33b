#include <cstdint>

#include "unpack/decoders.hpp"

namespace fi::unpack {

namespace {

constexpr unsigned kMaxFollowers = 32;
constexpr std::uint8_t kMarker = 0x90;
// The longest copy (127 + 255 + 3, method 2), and the slack the fast loop's
// copies may write beyond it.
constexpr unsigned kLongestCopy = 385;
constexpr unsigned kCopySlack = 16;

struct FollowerSet {
  std::uint16_t count;
  std::uint8_t followers[kMaxFollowers];
};

// The repeat marker's state machine. State 0 passes bytes through, 1 has seen
// the marker, 2 waits for an extra length byte, 3 for the low distance byte.
class ReducedFeeder {
 public:
  ReducedFeeder(unsigned factor, SlidingWindow& window)
      : factor_(factor), mask_(0xFFu >> factor), window_(window) {}

  struct State {
    unsigned state;
    std::uint8_t v;
    unsigned length;
  };
  [[nodiscard]] State Save() const { return {state_, v_, length_}; }
  void Restore(const State& s) {
    state_ = s.state;
    v_ = s.v;
    length_ = s.length;
  }

  void Feed(std::uint8_t x) {
    switch (state_) {
      case 0:
        if (x == kMarker) {
          state_ = 1;
        } else {
          window_.Emit(x);
        }
        break;
      case 1:
        if (x == 0) {
          window_.Emit(kMarker);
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
        window_.Copy(distance, length_ + 3);
        state_ = 0;
        break;
      }
    }
  }

 private:
  unsigned factor_;
  unsigned mask_;
  SlidingWindow& window_;
  unsigned state_ = 0;
  std::uint8_t v_ = 0;
  unsigned length_ = 0;
};

}  // namespace

unsigned FollowerIndexBits(unsigned n) {
  if (n <= 2) return 1;
  if (n <= 4) return 2;
  if (n <= 8) return 3;
  if (n <= 16) return 4;
  if (n <= 32) return 5;
  return 6;
}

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
  SlidingWindow window(windowBytes.get(), 4096, sink);
  ReducedFeeder feeder(factor, window);
  std::uint8_t indexBits[256];
  for (unsigned c = 0; c < 256; ++c)
    indexBits[c] = static_cast<std::uint8_t>(FollowerIndexBits(sets[c].count));
  PackedSource& packed = bits.Source();
  const unsigned lengthMask = 0xFFu >> factor;
  unsigned last = 0;
  do {
    // The fast loop, while a byte and a whole copy fit into the current
    // chunk and the output buffer: nothing the tests below look at can
    // change, and the state lives in registers. The repeat state machine is
    // the feeder's, taken over and handed back.
    if (packed.Buffered() >= 16 && sink.Room() > kLongestCopy + kCopySlack + 1 && !bits.Overrun() &&
        !sink.Failed()) {
      const std::uint8_t* in = packed.Position();
      const std::uint8_t* const inEnd = in + packed.Buffered() - 8;
      std::uint8_t* out = sink.Cursor();
      std::uint8_t* const outEnd = out + sink.Room() - (kLongestCopy + kCopySlack + 1);
      std::uint8_t* const bufferStart = out - sink.Buffered();
      const std::uint32_t base = sink.Count() - sink.Buffered();
      const std::uint8_t* const history = window.Bytes();
      BitRegisters r(bits.Save());
      ReducedFeeder::State f = feeder.Save();
      bool damaged = false;
      while (out < outEnd && in <= inEnd) {
        r.TopUp(in);
        const FollowerSet& set = sets[last];
        unsigned x;
        if (set.count == 0 || r.Group(1) == 1) {
          x = r.Group(8);
        } else {
          const unsigned index = r.Group(indexBits[last]);
          if (index >= set.count) {
            damaged = true;
            break;
          }
          x = set.followers[index];
        }
        last = x;
        switch (f.state) {
          case 0:
            if (x == kMarker) {
              f.state = 1;
            } else {
              *out++ = static_cast<std::uint8_t>(x);
            }
            break;
          case 1:
            if (x == 0) {
              *out++ = kMarker;
              f.state = 0;
            } else {
              f.v = static_cast<std::uint8_t>(x);
              f.length = x & lengthMask;
              f.state = f.length == lengthMask ? 2 : 3;
            }
            break;
          case 2:
            f.length += x;
            f.state = 3;
            break;
          default: {
            const unsigned distance = (static_cast<unsigned>(f.v) >> (8 - factor)) * 256 + x + 1;
            const auto buffered = static_cast<std::uint32_t>(out - bufferStart);
            CopyBackWithSlack(out, buffered, base + buffered, history, 4095, distance, f.length + 3);
            out += f.length + 3;
            f.state = 0;
            break;
          }
        }
      }
      packed.Skip(static_cast<std::size_t>(in - packed.Position()));
      bits.Restore(r.State());
      feeder.Restore(f);
      sink.Advance(static_cast<std::size_t>(out - sink.Cursor()));
      if (damaged) return Status::kCorrupt;
    }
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

}  // namespace fi::unpack
