#include "unpack/explode.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "unpack/decoders.hpp"

namespace fi::unpack {

namespace {

// The most a copy writes (63 + 255 + 3), and the slack its pieces may
// write beyond it.
constexpr unsigned kLongestCopy = 321;
constexpr unsigned kCopySlack = 16;

struct LengthEntry {
  std::uint8_t bitLength;
  std::uint8_t symbol;
  std::uint16_t code;
};

}  // namespace

CodeTree::CodeTree(std::int16_t* slots, unsigned symbols)
    : slots_(slots),
      symbols_(symbols),
      root_(static_cast<int>(2 * symbols - 1)),
      leafLimit_(static_cast<int>(symbols - 1)),
      nextNode_(static_cast<int>(2 * symbols - 2)) {
  std::fill(slots_, slots_ + 4 * symbols, static_cast<std::int16_t>(-1));
}

Status CodeTree::InsertCode(unsigned code, unsigned bitLength, unsigned symbol) {
  int node = root_;
  for (unsigned k = bitLength - 1; k >= 1; --k) {
    std::int16_t& slot = slots_[2 * node + static_cast<int>((code >> k) & 1u)];
    if (slot < 0) {
      if (nextNode_ <= leafLimit_) return Status::kCorrupt;  // no inner node left
      slot = static_cast<std::int16_t>(nextNode_--);
    } else if (slot <= leafLimit_) {
      // Longest codes go in first, so only an over-full description walks
      // into a symbol here.
      return Status::kCorrupt;
    }
    node = slot;
  }
  std::int16_t& last = slots_[2 * node + static_cast<int>(code & 1u)];
  if (last >= 0) return Status::kCorrupt;  // two codes for one place
  last = static_cast<std::int16_t>(symbol);
  return Status::kOk;
}

Status CodeTree::Read(BitReader& bits) {
  std::array<LengthEntry, 256> entries{};
  unsigned count = 0;
  const unsigned bytes = bits.ReadBits(8) + 1;
  for (unsigned i = 0; i < bytes; ++i) {
    if (bits.Overrun()) return Status::kCorrupt;
    const unsigned b = bits.ReadBits(8);
    const unsigned bitLength = (b & 0x0F) + 1;
    const unsigned repeat = (b >> 4) + 1;
    // The DOS counter wrapped at 256 and let symbols run into node numbers;
    // a description with more entries than the tree has symbols is damage.
    if (count + repeat > symbols_) return Status::kCorrupt;
    for (unsigned r = 0; r < repeat; ++r, ++count) {
      entries[count] = {static_cast<std::uint8_t>(bitLength), static_cast<std::uint8_t>(count), 0};
    }
  }
  // Shortest first, equal lengths by symbol: the order the exchange sort of
  // the DOS program leaves, since no two entries compare equal.
  std::sort(entries.begin(), entries.begin() + count, [](const LengthEntry& a, const LengthEntry& b) {
    return a.bitLength != b.bitLength ? a.bitLength < b.bitLength : a.symbol < b.symbol;
  });
  // Codes are counted up from the longest end; the 16-bit register wraps as
  // it did on DOS, and an over-full description shows as a collision.
  std::uint16_t code = 0;
  std::uint16_t increment = 0;
  unsigned lastLength = 0;
  for (unsigned i = count; i-- > 0;) {
    LengthEntry& e = entries[i];
    code = static_cast<std::uint16_t>(code + increment);
    if (e.bitLength != lastLength) {
      lastLength = e.bitLength;
      increment = static_cast<std::uint16_t>(1u << (16 - lastLength));
    }
    e.code = static_cast<std::uint16_t>(code >> (16 - e.bitLength));
    if (const Status s = InsertCode(e.code, e.bitLength, e.symbol); s != Status::kOk) return s;
  }
  return Status::kOk;
}

Status Explode(std::uint16_t flags, PackedSource& source, OutputSink& sink, TableMemory& memory) {
  const bool bigWindow = (flags & 0x02) != 0;
  const bool literalTree = (flags & 0x04) != 0;
  const unsigned windowSize = bigWindow ? 8192 : 4096;
  const unsigned lowBits = bigWindow ? 7 : 6;
  const unsigned minimumMatch = literalTree ? 3 : 2;

  TableBlock<std::int16_t> distanceSlots(memory, 4 * 64);
  TableBlock<std::int16_t> lengthSlots(memory, 4 * 64);
  TableBlock<std::int16_t> literalSlots(memory, literalTree ? 4 * 256 : 0);
  TableBlock<std::uint8_t> windowBytes(memory, windowSize);
  // The work table of bit lengths, symbols and codes (256 entries of four
  // bytes) is taken as its own block as well, so that a tight memory arena
  // refuses the same members as it always did.
  TableBlock<std::uint32_t> lengthEntries(memory, 256);
  if (!distanceSlots.ok() || !lengthSlots.ok() || (literalTree && !literalSlots.ok()) || !windowBytes.ok() ||
      !lengthEntries.ok()) {
    return Status::kNoMemory;
  }
  BitReader bits(source);
  std::optional<CodeTree> literals;
  if (literalTree) {
    literals.emplace(literalSlots.get(), 256);
    if (const Status s = literals->Read(bits); s != Status::kOk) return s;
  }
  CodeTree lengths(lengthSlots.get(), 64);
  CodeTree distances(distanceSlots.get(), 64);
  if (const Status s = lengths.Read(bits); s != Status::kOk) return s;
  if (const Status s = distances.Read(bits); s != Status::kOk) return s;
  // The lookup tables are the decoder's own working memory, not blocks of
  // the member: the blocks taken stay the ones above.
  // Longer literal tables gain nothing measurable: most codes fit in 9 bits.
  const CodeTable<9> lengthCodes(lengths);
  const CodeTable<9> distanceCodes(distances);
  std::optional<CodeTable<9>> literalCodes;
  if (literalTree) literalCodes.emplace(*literals);

  SlidingWindow window(windowBytes.get(), windowSize, sink);
  PackedSource& packed = bits.Source();
  // One literal or copy comes before the first size test, as on DOS.
  do {
    // The fast loop. While a whole literal or copy fits into the bytes of the
    // current chunk (so no chunk ends and no filler is taken) and into the
    // output buffer (so nothing is written and the member's size is not
    // reached), none of the tests of the loop below can change, and the
    // state can live in registers.
    if (packed.Buffered() >= 16 && sink.Room() > kLongestCopy + kCopySlack + 1 && !bits.Overrun() &&
        !sink.Failed()) {
      const std::uint8_t* in = packed.Position();
      const std::uint8_t* const inEnd = in + packed.Buffered() - 8;
      std::uint8_t* out = sink.Cursor();
      std::uint8_t* const outEnd = out + sink.Room() - (kLongestCopy + kCopySlack + 1);
      std::uint8_t* const bufferStart = out - sink.Buffered();
      const std::uint32_t base = sink.Count() - sink.Buffered();
      const std::uint8_t* const history = window.Bytes();
      const unsigned mask = window.Mask();
      BitRegisters r(bits.Save());
      bool damaged = false;
      while (out < outEnd && in <= inEnd) {
        // A literal or copy takes at most 48 bits.
        r.TopUp(in);
        if (r.OneBit() == 1) {
          int literal;
          if (literalTree) {
            unsigned used;
            literal = literalCodes->Decode(r.bits, used);
            r.TakeSingleBits(used);
            if (literal < 0) {
              damaged = true;
              break;
            }
          } else {
            literal = static_cast<int>(r.Group(8));
          }
          *out++ = static_cast<std::uint8_t>(literal);
        } else {
          const unsigned low = r.Group(lowBits);
          unsigned used;
          const int high = distanceCodes.Decode(r.bits, used);
          r.TakeSingleBits(used);
          if (high < 0) {
            damaged = true;
            break;
          }
          const unsigned distance = ((static_cast<unsigned>(high) << lowBits) | low) & (windowSize - 1);
          int length = lengthCodes.Decode(r.bits, used);
          r.TakeSingleBits(used);
          if (length < 0) {
            damaged = true;
            break;
          }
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
      if (damaged) return Status::kCorrupt;
    }
    if (bits.Overrun()) return Status::kCorrupt;
    if (sink.Failed()) return Status::kWriteFailed;
    if (bits.ReadOneBit() == 1) {
      int literal;
      if (literalTree) {
        literal = literalCodes->Decode(bits);
        if (literal < 0) return Status::kCorrupt;
      } else {
        literal = static_cast<int>(bits.Group(8));
      }
      window.Emit(static_cast<std::uint8_t>(literal));
    } else {
      // The raw low bits of the distance come before its coded high bits.
      const unsigned low = bits.Group(lowBits);
      const int high = distanceCodes.Decode(bits);
      if (high < 0) return Status::kCorrupt;
      const unsigned distance = ((static_cast<unsigned>(high) << lowBits) | low) & (windowSize - 1);
      int length = lengthCodes.Decode(bits);
      if (length < 0) return Status::kCorrupt;
      if (length == 63) length += static_cast<int>(bits.Group(8));
      window.Copy(distance + 1, static_cast<unsigned>(length) + minimumMatch);
    }
  } while (!sink.Done());
  return SinkStatus(sink);
}

}  // namespace fi::unpack
