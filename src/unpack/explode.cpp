#include "unpack/explode.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "unpack/decoders.hpp"

namespace fi::unpack {

namespace {

// The most a copy writes (63 + 255 + 3), and the slack its pieces may
// write beyond it.
constexpr unsigned kLongestCopy = 321;
constexpr unsigned kCopySlack = 16;
// 255 down to 0: the symbols of a run, greatest first.
constexpr auto kDescending = [] {
  std::array<std::uint8_t, 256> a{};
  for (unsigned i = 0; i < 256; ++i) a[i] = static_cast<std::uint8_t>(255 - i);
  return a;
}();

// Members from this size on decode through lookup tables.
constexpr std::uint32_t kTablesFrom = 1024;

// What a member's flags make of the stream.
struct Shape {
  unsigned windowSize;
  unsigned lowBits;       // raw low bits of a distance
  unsigned minimumMatch;  // added to a copy's length symbol
  bool literalTree;
};

// The lookup tables of a large member. They are the decoder's own working
// memory, not blocks of the member: the blocks it takes are the DOS
// program's. Literal trees go deeper: 11 bits take in nearly all of their
// codes.
struct Tables {
  Tables(const CodeTree* l, const CodeTree& n, const CodeTree& d) : lengths(n), distances(d) {
    if (l != nullptr) literals.emplace(*l);
  }
  std::optional<CodeTable<11>> literals;
  CodeTable<9> lengths;
  CodeTable<9> distances;
};

// Room the fast loop needs in the output buffer for one more step.
constexpr unsigned kStepRoom = kLongestCopy + kCopySlack + 1;

[[nodiscard]] bool FastLoopCanRun(const BitReader& bits, const OutputSink& sink) {
  return bits.Source().Buffered() >= 16 && sink.Room() > kStepRoom && !bits.Overrun() && !sink.Failed();
}

// The fast loop: literals and copies with the bit buffer, the input and the
// output cursor in locals the compiler keeps in registers.
//
// On entry (FastLoopCanRun): the tables are built, the current chunk holds
// at least 16 bytes, the output buffer has room for the longest copy and its
// slack, no filler has been taken beyond the limit and no write has failed;
// the window keeps the sink's history. Each step starts only while 8 bytes of
// the chunk are left for a top-up (a step takes at most 48 bits) and the
// longest copy still fits: then no chunk ends, no filler is taken, nothing is
// written and the member's size is not reached, so none of the slow loop's
// tests can change, and none is made.
//
// On exit the bit reader, the source and the sink hold what the steps took
// and put, exactly as the slow loop would have left them. Returns nullptr,
// or the reason of damage: a code that leads to an empty slot, its bits
// taken as the single-bit reads of the tree walk take them.
const char* ExplodeFast(const Shape& shape, const Tables& tables, BitReader& bits, OutputSink& sink,
                        const SlidingWindow& window) {
  PackedSource& packed = bits.Source();
  const bool flatCopies = tables.distances.Flat() == 6 && tables.lengths.Flat() == 6;
  const bool literalTree = shape.literalTree;
  const unsigned lowBits = shape.lowBits;
  const unsigned windowSize = shape.windowSize;
  const unsigned minimumMatch = shape.minimumMatch;
  const std::uint8_t* in = packed.Position();
  const std::uint8_t* const inEnd = in + packed.Buffered() - 8;
  std::uint8_t* out = sink.Cursor();
  std::uint8_t* const outEnd = out + sink.Room() - kStepRoom;
  std::uint8_t* const bufferStart = out - sink.Buffered();
  const std::uint32_t base = sink.Count() - sink.Buffered();
  const std::uint8_t* const history = window.Bytes();
  const unsigned mask = window.Mask();
  BitRegisters r(bits.Save());
  const char* damage = nullptr;
  while (out < outEnd && in <= inEnd) {
    r.TopUp(in);
    if ((r.bits & 1u) != 0) {
      // A literal: the flag and a code are single bits all, taken
      // together; the flag and 8 plain bits leave the count of the
      // 16-bit reader at count - 1 mod 8.
      int literal;
      if (literalTree) {
        unsigned used;
        literal = tables.literals->Decode(r.bits >> 1, used);
        r.TakeSingleBits(used + 1);
        if (literal < 0) {
          damage = reason::kBadLiteralCode;
          break;
        }
      } else {
        literal = static_cast<int>((r.bits >> 1) & 0xFFu);
        r.bits >>= 9;
        r.avail -= 9;
        r.count = (r.count + 7) & 7u;
      }
      *out++ = static_cast<std::uint8_t>(literal);
    } else {
      int high;
      int length;
      unsigned low;
      if (flatCopies) {
        // Both trees give every symbol 6 bits: where each field lies
        // is known, so the two lookups need not wait for each other.
        const std::uint64_t b = r.bits >> 1;
        high = tables.distances.SymbolOf(b >> lowBits);
        length = tables.lengths.SymbolOf(b >> (lowBits + 6));
        r.TakeSingleBits(1);
        low = r.Group(lowBits);
        r.TakeSingleBits(12);
      } else {
        r.TakeSingleBits(1);
        low = r.Group(lowBits);
        unsigned used;
        high = tables.distances.Decode(r.bits, used);
        r.TakeSingleBits(used);
        if (high < 0) {
          damage = reason::kBadDistanceCode;
          break;
        }
        length = tables.lengths.Decode(r.bits, used);
        r.TakeSingleBits(used);
        if (length < 0) {
          damage = reason::kBadLengthCode;
          break;
        }
      }
      const unsigned distance = ((static_cast<unsigned>(high) << lowBits) | low) & (windowSize - 1);
      if (length == 63) length += static_cast<int>(r.Group(8));
      const unsigned n = static_cast<unsigned>(length) + minimumMatch;
      const auto buffered = static_cast<std::uint32_t>(out - bufferStart);
      CopyBackWithSlack(out, buffered, base + buffered, history, mask, distance + 1, n);
      out += n;
    }
  }
  packed.Skip(static_cast<std::size_t>(in - packed.Position()));
  bits.Restore(r.State());
  sink.Advance(static_cast<std::size_t>(out - sink.Cursor()));
  return damage;
}

}  // namespace

Status CodeTree::Read(BitReader& bits) {
  std::array<std::uint16_t, 17> perLength{};
  struct Run {
    std::uint8_t bitLength;
    std::uint8_t repeat;
  };
  std::array<Run, 256> runs;
  unsigned count = 0;
  const unsigned bytes = bits.ReadBits(8) + 1;
  for (unsigned i = 0; i < bytes; ++i) {
    if (bits.Overrun()) return Status::Corrupt(reason::kDataCutShort);
    const unsigned b = bits.ReadBits(8);
    const unsigned bitLength = (b & 0x0F) + 1;
    const unsigned repeat = (b >> 4) + 1;
    // The DOS counter wrapped at 256 and let symbols run into node numbers;
    // a description with more entries than the tree has symbols is damage.
    if (count + repeat > symbols_) return Status::Corrupt(reason::kTooManyLengths);
    runs[i] = {static_cast<std::uint8_t>(bitLength), static_cast<std::uint8_t>(repeat)};
    count += repeat;
    perLength[bitLength] = static_cast<std::uint16_t>(perLength[bitLength] + repeat);
  }
  // The DOS program counted the codes up from the longest in a 16-bit
  // register: the first code of L bits is the space the longer codes take,
  // cut to L bits, and it collided with a longer code unless that space
  // ends on a multiple of an L-bit code. A register that wrapped collided
  // too. The node tree had one inner node for every beginning of a longer
  // code, at every length.
  std::uint32_t longer = 0;  // space of the codes longer than L, 65,536 in all
  unsigned inner = 0;
  for (unsigned length = 16; length >= 1; --length) {
    const std::uint32_t unit = 1u << (16 - length);
    if (perLength[length] != 0 && longer % unit != 0) return Status::Corrupt(reason::kCodeInsideLonger);
    first_[length] = static_cast<std::uint16_t>((longer + unit - 1) / unit);
    count_[length] = perLength[length];
    inner += first_[length];
    longer += perLength[length] * unit;
    if (longer > (1u << 16)) return Status::Corrupt(reason::kOverFullTree);
  }
  if (inner > symbols_ - 1) return Status::Corrupt(reason::kTooManyNodes);
  // Symbols by bit length, and among equal lengths the greatest first: the
  // order in which they got their codes.
  std::array<std::uint16_t, 17> next{};
  for (unsigned length = 1; length <= 16; ++length) {
    offset_[length] = static_cast<std::uint16_t>(length == 1 ? 0 : offset_[length - 1] + count_[length - 1]);
    next[length] = offset_[length];
  }
  for (unsigned i = bytes; i-- > 0;) {
    std::uint16_t& at = next[runs[i].bitLength];
    const unsigned repeat = runs[i].repeat;
    std::memcpy(symbol_.data() + at, kDescending.data() + (256 - count), repeat);
    count -= repeat;
    at = static_cast<std::uint16_t>(at + repeat);
  }
  return Status::kOk;
}

Status Explode(std::uint16_t flags, PackedSource& source, OutputSink& sink, TableMemory& memory) {
  const bool bigWindow = (flags & 0x02) != 0;
  const bool literalTree = (flags & 0x04) != 0;
  const Shape shape{bigWindow ? 8192u : 4096u, bigWindow ? 7u : 6u, literalTree ? 3u : 2u, literalTree};

  // The blocks of the DOS program: its node trees, the window and its work
  // table of bit lengths, symbols and codes. The trees are kept by their
  // counts per bit length instead (CodeTree), but the blocks are taken all
  // the same, so that a tight memory arena refuses the same members as it
  // always did.
  TableBlock<std::int16_t> distanceSlots(memory, 4 * 64);
  TableBlock<std::int16_t> lengthSlots(memory, 4 * 64);
  TableBlock<std::int16_t> literalSlots(memory, literalTree ? 4 * 256 : 0);
  TableBlock<std::uint8_t> windowBytes(memory, shape.windowSize);
  TableBlock<std::uint32_t> lengthEntries(memory, 256);
  if (!distanceSlots.ok() || !lengthSlots.ok() || (literalTree && !literalSlots.ok()) || !windowBytes.ok() ||
      !lengthEntries.ok()) {
    return Status::kNoMemory;
  }
  BitReader bits(source);
  CodeTree literals(256);
  CodeTree lengths(64);
  CodeTree distances(64);
  if (literalTree) {
    if (const Status s = literals.Read(bits); s != Status::kOk) return s;
  }
  if (const Status s = lengths.Read(bits); s != Status::kOk) return s;
  if (const Status s = distances.Read(bits); s != Status::kOk) return s;
  // A small member decodes fewer codes than filling the tables would take,
  // so it reads its codes bit by bit.
  const std::unique_ptr<const Tables> tables =
      sink.Limit() >= kTablesFrom
          ? std::make_unique<const Tables>(literalTree ? &literals : nullptr, lengths, distances)
          : nullptr;

  SlidingWindow window(windowBytes.get(), shape.windowSize, sink);
  // The slow loop: one literal or copy at a time, wherever a chunk ends, the
  // output buffer fills or the member's size is reached. One literal or copy
  // comes before the first size test, as on DOS.
  do {
    if (tables && FastLoopCanRun(bits, sink)) {
      if (const char* damage = ExplodeFast(shape, *tables, bits, sink, window))
        return Status::Corrupt(damage);
    }
    if (bits.Overrun()) return Status::Corrupt(reason::kDataCutShort);
    if (sink.Failed()) return Status::kWriteFailed;
    if (bits.ReadOneBit() == 1) {
      int literal;
      if (literalTree) {
        literal = tables ? tables->literals->Decode(bits) : literals.Decode(bits);
        if (literal < 0) return Status::Corrupt(reason::kBadLiteralCode);
      } else {
        literal = static_cast<int>(bits.Group(8));
      }
      window.Emit(static_cast<std::uint8_t>(literal));
    } else {
      // The raw low bits of the distance come before its coded high bits.
      const unsigned low = bits.Group(shape.lowBits);
      const int high = tables ? tables->distances.Decode(bits) : distances.Decode(bits);
      if (high < 0) return Status::Corrupt(reason::kBadDistanceCode);
      const unsigned distance =
          ((static_cast<unsigned>(high) << shape.lowBits) | low) & (shape.windowSize - 1);
      int length = tables ? tables->lengths.Decode(bits) : lengths.Decode(bits);
      if (length < 0) return Status::Corrupt(reason::kBadLengthCode);
      if (length == 63) length += static_cast<int>(bits.Group(8));
      window.Copy(distance + 1, static_cast<unsigned>(length) + shape.minimumMatch);
    }
  } while (!sink.Done());
  return SinkStatus(sink);
}

}  // namespace fi::unpack
