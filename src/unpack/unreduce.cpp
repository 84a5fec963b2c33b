#include <array>
#include <cstdint>
#include <cstring>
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
constexpr unsigned CountAfter(unsigned count, unsigned k) { return count + (count < 8 ? 8u : 0u) - k; }

// What the flag and an index of 1 to 5 bits leave of the count, by the
// count before.
constexpr auto kAfterIndex = [] {
  std::array<std::array<std::uint8_t, 16>, 6> t{};
  for (unsigned bits = 1; bits <= 5; ++bits) {
    for (unsigned c = 0; c < 16; ++c)
      t[bits][c] = static_cast<std::uint8_t>(CountAfter(CountAfter(c, 1), bits));
  }
  return t;
}();

// Every empty set's layout: 8 plain bits for each byte, no flag.
constexpr FollowerLookup kEmptySet = [] {
  FollowerLookup l{};
  for (unsigned c = 0; c < 16; ++c) l.afterIndex[c] = kAfterIndex[1][c];
  l.empty = 1;
  l.plainBits = 8;
  l.indexBits = 2;
  l.indexMask = 1;
  return l;
}();

// Most sets of a text are empty: they are copied whole, which makes the
// layout cheap enough for members of a few kilobytes.
void LayOut(const FollowerSet& set, unsigned indexBits, FollowerLookup& l) {
  if (set.count == 0) {
    l = kEmptySet;
    return;
  }
  const unsigned mask = (1u << indexBits) - 1;
  for (unsigned j = 0; j < kMaxFollowers; ++j) l.byBits[j] = set.followers[j & mask];
  std::memcpy(l.afterIndex, kAfterIndex[indexBits].data(), sizeof l.afterIndex);
  l.count = static_cast<std::uint8_t>(set.count);
  l.empty = 0;
  l.plainShift = 1;
  l.plainBits = 9;
  // A group of 8 leaves count mod 8; the flag before it takes one more.
  l.plainCount = 7;
  l.indexBits = static_cast<std::uint8_t>(1 + indexBits);
  l.indexMask = static_cast<std::uint8_t>(mask);
}
// Members from this size on are worth laying their sets out so, and this
// much larger for each set that is not empty.
constexpr std::uint32_t kLookupFrom = 2 * 1024;
constexpr std::uint32_t kLookupPerSet = 128;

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

// Room the fast loop needs in the output buffer for one more token.
constexpr unsigned kTokenRoom = kLongestCopy + kCopySlack + 1;

// The next byte of the reduced stream from bits in registers, as the groups
// of the bit reader take it: a flag bit, then 8 bits or the index; 8 bits
// after an empty set. False for an index past the count.
struct ByLookup {
  const FollowerLookup* lookup;
  bool operator()(BitRegisters& r, unsigned previous, unsigned& x) const {
    const FollowerLookup& l = lookup[previous];
    const auto b = static_cast<unsigned>(r.bits);
    const bool plain = ((b | l.empty) & 1u) != 0;
    x = plain ? (b >> l.plainShift) & 0xFFu : l.byBits[(b >> 1) & (kMaxFollowers - 1)];
    const unsigned used = plain ? l.plainBits : l.indexBits;
    r.count = plain ? (r.count + l.plainCount) & 7u : l.afterIndex[r.count];
    r.bits >>= used;
    r.avail -= used;
    return plain || ((b >> 1) & l.indexMask) < l.count;
  }
};
struct BySets {
  const FollowerSet* sets;
  const std::uint8_t* indexBits;
  bool operator()(BitRegisters& r, unsigned previous, unsigned& x) const {
    const FollowerSet& set = sets[previous];
    if (set.count == 0 || r.Group(1) == 1) {
      x = r.Group(8);
      return true;
    }
    const unsigned index = r.Group(indexBits[previous]);
    x = set.followers[index];
    return index < set.count;
  }
};

[[nodiscard]] bool FastLoopCanRun(const ReducedFeeder& feeder, const BitReader& bits,
                                  const OutputSink& sink) {
  return feeder.Save().state == 0 && bits.Source().Buffered() >= 16 && sink.Room() > kTokenRoom &&
         !bits.Overrun() && !sink.Failed();
}

// The fast loop: a token at a time (a literal byte, or a marker and what
// follows it: the value V, an extra length byte, the low distance byte, 36
// bits at most) in straight code rather than through the feeder's states,
// with the bit buffer, the input and the output cursor in locals.
//
// On entry (FastLoopCanRun): the feeder is between tokens, the current chunk
// holds at least 16 bytes, the output buffer has room for the longest copy
// and its slack, no filler has been taken beyond the limit and no write has
// failed; the window keeps the sink's history; `last` is the byte decoded
// last. A token starts only while the bits of a byte are buffered or 8
// bytes of the chunk are left to top up from, and the longest copy still
// fits: no chunk ends, no filler is taken, nothing is written and the
// member's size is not reached, so none of the slow loop's tests can change.
//
// On exit the bit reader, the source, the sink, the feeder and `last` hold
// what the tokens took and put, as the slow loop would have left them: a
// marker whose rest is not buffered is handed to the feeder as state 1.
// Returns nullptr, or the reason of damage (an index past its set's count).
template <class NextByte>
const char* UnreduceFast(unsigned factor, NextByte nextByte, BitReader& bits, OutputSink& sink,
                         const SlidingWindow& window, ReducedFeeder& feeder, unsigned& last) {
  PackedSource& packed = bits.Source();
  const unsigned lengthMask = 0xFFu >> factor;
  const std::uint8_t* in = packed.Position();
  const std::uint8_t* const inEnd = in + packed.Buffered() - 8;
  std::uint8_t* out = sink.Cursor();
  std::uint8_t* const outEnd = out + sink.Room() - kTokenRoom;
  std::uint8_t* const bufferStart = out - sink.Buffered();
  const std::uint32_t base = sink.Count() - sink.Buffered();
  const std::uint8_t* const history = window.Bytes();
  BitRegisters r(bits.Save());
  ReducedFeeder::State f = feeder.Save();
  unsigned previous = last;
  const char* damage = nullptr;
  const auto take = [&](unsigned& x) {
    if (!nextByte(r, previous, x)) return false;
    previous = x;
    return true;
  };
  while (out < outEnd) {
    if (r.avail < 9) {
      if (in > inEnd) break;
      r.TopUp(in);
    }
    unsigned x;
    if (!take(x)) {
      damage = reason::kFollowerPastCount;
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
      damage = reason::kFollowerPastCount;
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
        damage = reason::kFollowerPastCount;
        break;
      }
      length += extra;
    }
    if (!take(low)) {
      damage = reason::kFollowerPastCount;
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
  last = previous;
  return damage;
}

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
    if (bits.Overrun()) return Status::Corrupt(reason::kDataCutShort);
    set.count = static_cast<std::uint16_t>(bits.ReadBits(6));
    // The count field reaches 63, a set holds 32; more is damage.
    if (set.count > kMaxFollowers) return Status::Corrupt(reason::kFollowerSetTooLarge);
    for (unsigned i = 0; i < set.count; ++i) {
      if (bits.Overrun()) return Status::Corrupt(reason::kDataCutShort);
      set.followers[i] = static_cast<std::uint8_t>(bits.ReadBits(8));
    }
  }
  SlidingWindow window(windowBytes.get(), 4096, sink);
  ReducedFeeder feeder(factor, window);
  std::uint8_t indexBits[256];
  std::uint32_t filled = 0;
  for (unsigned c = 0; c < 256; ++c) {
    indexBits[c] = static_cast<std::uint8_t>(FollowerIndexBits(sets[c].count));
    filled += sets[c].count != 0 ? 1 : 0;
  }
  // Working memory of the decoder's own, beside the member's blocks.
  std::unique_ptr<FollowerLookup[]> lookup;
  if (sink.Limit() >= kLookupFrom + kLookupPerSet * filled) {
    lookup = std::make_unique_for_overwrite<FollowerLookup[]>(256);
    for (unsigned c = 0; c < 256; ++c) LayOut(sets[c], indexBits[c], lookup[c]);
  }
  unsigned last = 0;
  // The slow loop: a byte of the reduced stream at a time through the
  // feeder's states, wherever a chunk ends, the output buffer fills or the
  // member's size is reached.
  do {
    if (FastLoopCanRun(feeder, bits, sink)) {
      const char* damage =
          lookup ? UnreduceFast(factor, ByLookup{lookup.get()}, bits, sink, window, feeder, last)
                 : UnreduceFast(factor, BySets{sets.get(), indexBits}, bits, sink, window, feeder, last);
      if (damage != nullptr) return Status::Corrupt(damage);
    }
    if (bits.Overrun()) return Status::Corrupt(reason::kDataCutShort);
    if (sink.Failed()) return Status::kWriteFailed;
    const FollowerSet& set = sets[last];
    unsigned x;
    if (set.count == 0 || bits.ReadBits(1) == 1) {
      x = bits.ReadBits(8);
    } else {
      const unsigned index = bits.ReadBits(FollowerIndexBits(set.count));
      // The index field can name slots past the count; valid data never does.
      if (index >= set.count) return Status::Corrupt(reason::kFollowerPastCount);
      x = set.followers[index];
    }
    feeder.Feed(static_cast<std::uint8_t>(x));
    last = x;
  } while (!sink.Done());
  return SinkStatus(sink);
}

}  // namespace fi::unpack
