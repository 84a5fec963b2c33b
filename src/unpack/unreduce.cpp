#include <cstdint>
#include <memory>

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

// A follower set laid out for the fast loop of a large member, in one cache
// line: the follower for each of the 32 values of the 5 bits after the
// flag, whatever the set's index width, so that the load waits for nothing
// but the previous byte; and what taking a byte does to the bits, worked out
// once for the set instead of for every byte.
struct alignas(64) FollowerLookup {
  std::uint8_t byBits[kMaxFollowers];
  // The bit reader's count (of the 16-bit reader, 0 to 15) after the flag
  // and an index, by the count before.
  std::uint8_t afterIndex[16];
  std::uint8_t count;
  std::uint8_t empty;       // 1: no followers, every byte is 8 plain bits
  std::uint8_t plainShift;  // where a plain byte starts: 0, or 1 after the flag
  std::uint8_t plainBits;   // 8, or 9 with the flag
  std::uint8_t plainCount;  // the count after a plain byte is (count + this) mod 8
  std::uint8_t indexBits;   // the flag and the index
  std::uint8_t indexMask;
};

// The count of the 16-bit reader after a group of k bits (BitReader::Group).
unsigned CountAfter(unsigned count, unsigned k) { return count + (count < 8 ? 8u : 0u) - k; }

void LayOut(const FollowerSet& set, unsigned indexBits, FollowerLookup& l) {
  const unsigned mask = (1u << indexBits) - 1;
  for (unsigned j = 0; j < kMaxFollowers; ++j) l.byBits[j] = set.followers[j & mask];
  for (unsigned c = 0; c < 16; ++c)
    l.afterIndex[c] = static_cast<std::uint8_t>(CountAfter(CountAfter(c, 1), indexBits));
  const bool empty = set.count == 0;
  l.count = static_cast<std::uint8_t>(set.count);
  l.empty = empty ? 1 : 0;
  l.plainShift = empty ? 0 : 1;
  l.plainBits = empty ? 8 : 9;
  // A group of 8 leaves count mod 8; the flag before it takes one more.
  l.plainCount = empty ? 0 : 7;
  l.indexBits = static_cast<std::uint8_t>(1 + indexBits);
  l.indexMask = static_cast<std::uint8_t>(mask);
}
// Members from this size on are worth laying their sets out so.
constexpr std::uint32_t kLookupFrom = 32 * 1024;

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
  // Working memory of the decoder's own, beside the member's blocks.
  std::unique_ptr<FollowerLookup[]> lookupTable;
  if (sink.Limit() >= kLookupFrom) {
    lookupTable = std::make_unique_for_overwrite<FollowerLookup[]>(256);
    for (unsigned c = 0; c < 256; ++c) LayOut(sets[c], indexBits[c], lookupTable[c]);
  }
  const FollowerLookup* const lookup = lookupTable.get();
  PackedSource& packed = bits.Source();
  const unsigned lengthMask = 0xFFu >> factor;
  unsigned last = 0;
  do {
    // The fast loop, while a byte and a whole copy fit into the current
    // chunk and the output buffer: nothing the tests below look at can
    // change, and the state lives in registers. The repeat state machine is
    // the feeder's, taken over and handed back.
    const auto fastLoop = [&](auto nextByte) {
      if (feeder.Save().state == 0 && packed.Buffered() >= 16 &&
          sink.Room() > kLongestCopy + kCopySlack + 1 && !bits.Overrun() && !sink.Failed()) {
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
        // A token at a time: a literal byte, or a marker and what follows it
        // (the value V, an extra length byte, the low distance byte: 36
        // bits at most), in straight code rather than through the states.
        const auto take = [&](unsigned& x) {
          if (!nextByte(r, last, x)) return false;
          last = x;
          return true;
        };
        while (out < outEnd) {
          if (r.avail < 9) {
            if (in > inEnd) break;
            r.TopUp(in);
          }
          unsigned x;
          if (!take(x)) {
            damaged = true;
            break;
          }
          if (x != kMarker) [[likely]] {
            *out++ = static_cast<std::uint8_t>(x);
            continue;
          }
          if (r.avail < 27) {
            if (in > inEnd) {
              f.state = 1;
              break;
            }
            r.TopUp(in);
          }
          unsigned v;
          if (!take(v)) {
            damaged = true;
            break;
          }
          if (v == 0) {
            *out++ = kMarker;
            continue;
          }
          unsigned length = v & lengthMask;
          unsigned low;
          if (length == lengthMask) {
            unsigned extra;
            if (!take(extra)) {
              damaged = true;
              break;
            }
            length += extra;
          }
          if (!take(low)) {
            damaged = true;
            break;
          }
          const unsigned distance = (v >> (8 - factor)) * 256 + low + 1;
          const auto buffered = static_cast<std::uint32_t>(out - bufferStart);
          CopyBackWithSlack(out, buffered, base + buffered, history, 4095, distance, length + 3);
          out += length + 3;
        }
        packed.Skip(static_cast<std::size_t>(in - packed.Position()));
        bits.Restore(r.State());
        feeder.Restore(f);
        sink.Advance(static_cast<std::size_t>(out - sink.Cursor()));
        return !damaged;
      }
      return true;
    };
    // The next byte from bits in registers, as the groups of the bit reader
    // take it: a flag bit, then 8 bits or the index; 8 bits after an empty
    // set. False for an index past the count.
    const bool fine = lookup ? fastLoop([&](BitRegisters& r, unsigned previous, unsigned& x) {
      const FollowerLookup& l = lookup[previous];
      const auto b = static_cast<unsigned>(r.bits);
      const bool plain = ((b | l.empty) & 1u) != 0;
      x = plain ? (b >> l.plainShift) & 0xFFu : l.byBits[(b >> 1) & (kMaxFollowers - 1)];
      const unsigned used = plain ? l.plainBits : l.indexBits;
      r.count = plain ? (r.count + l.plainCount) & 7u : l.afterIndex[r.count];
      r.bits >>= used;
      r.avail -= used;
      return plain || ((b >> 1) & l.indexMask) < l.count;
    })
                             : fastLoop([&](BitRegisters& r, unsigned previous, unsigned& x) {
                                 const FollowerSet& set = sets[previous];
                                 if (set.count == 0 || r.Group(1) == 1) {
                                   x = r.Group(8);
                                   return true;
                                 }
                                 const unsigned index = r.Group(indexBits[previous]);
                                 x = set.followers[index];
                                 return index < set.count;
                               });
    if (!fine) return Status::kCorrupt;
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
