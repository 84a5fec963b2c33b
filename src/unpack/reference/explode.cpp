#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "unpack/reference/reference.hpp"

namespace fi::unpack::reference {

namespace {

// One Shannon-Fano code of a tree description.
struct Code {
  unsigned bitLength;
  unsigned symbol;
  unsigned value;  // the code, its first stream bit the most significant
};

// Reads one tree description into its codes, step by step as the DOS
// program did: the entries, an exchange sort by bit length and symbol, and
// the codes counted up from the longest end in a 16-bit register.
Status ReadCodes(BitReader& bits, unsigned symbols, std::vector<Code>& codes) {
  codes.clear();
  const unsigned bytes = bits.ReadBits(8) + 1;
  for (unsigned i = 0; i < bytes; ++i) {
    if (bits.Overrun()) return Status::Corrupt(reason::kDataCutShort);
    const unsigned b = bits.ReadBits(8);
    const unsigned repeat = (b >> 4) + 1;
    // More entries than the tree has symbols: the DOS counter wrapped and
    // let symbols run into node numbers; we call it damage.
    if (codes.size() + repeat > symbols) return Status::Corrupt(reason::kTooManyLengths);
    for (unsigned r = 0; r < repeat; ++r) {
      codes.push_back({(b & 0x0F) + 1, static_cast<unsigned>(codes.size()), 0});
    }
  }
  const auto greater = [](const Code& a, const Code& b) {
    return a.bitLength > b.bitLength || (a.bitLength == b.bitLength && a.symbol > b.symbol);
  };
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < codes.size(); ++i) {
      if (greater(codes[i], codes[i + 1])) {
        std::swap(codes[i], codes[i + 1]);
        swapped = true;
      }
    }
  }
  std::uint16_t code = 0;
  std::uint16_t increment = 0;
  unsigned lastLength = 0;
  for (std::size_t i = codes.size(); i-- > 0;) {
    code = static_cast<std::uint16_t>(code + increment);
    if (codes[i].bitLength != lastLength) {
      lastLength = codes[i].bitLength;
      increment = static_cast<std::uint16_t>(1u << (16 - lastLength));
    }
    codes[i].value = code >> (16 - codes[i].bitLength);
  }
  return Status::kOk;
}

// A tree kept as what it means rather than as nodes: the codes by their bits,
// and the set of every proper prefix of a code, which are the inner nodes
// the DOS tree handed out (the root, the empty prefix, aside). That tree had
// room for as many inner nodes as symbols, root included; a description
// that needs more, or in which one code is a prefix of another or equal to
// it, is refused.
class PrefixCode {
 public:
  Status Build(const std::vector<Code>& codes, unsigned symbols) {
    for (const Code& c : codes) {
      if (leaves_.contains({c.bitLength, c.value})) return Status::Corrupt(reason::kOverFullTree);
      if (inner_.contains({c.bitLength, c.value})) return Status::Corrupt(reason::kCodeInsideLonger);
      for (unsigned k = 1; k < c.bitLength; ++k) {
        const Prefix p{k, c.value >> (c.bitLength - k)};
        if (leaves_.contains(p)) return Status::Corrupt(reason::kCodeInsideLonger);
        inner_.insert(p);
      }
      leaves_[{c.bitLength, c.value}] = c.symbol;
    }
    if (inner_.size() + 1 > symbols) return Status::Corrupt(reason::kTooManyNodes);
    return Status::kOk;
  }
  // One bit at a time until the bits read are a code; -1 as soon as they
  // are the beginning of none.
  int Decode(BitReader& bits) const {
    Prefix p{0, 0};
    for (;;) {
      p = {p.first + 1, (p.second << 1) | bits.ReadOneBit()};
      if (const auto leaf = leaves_.find(p); leaf != leaves_.end()) return static_cast<int>(leaf->second);
      if (!inner_.contains(p)) return -1;
    }
  }

 private:
  using Prefix = std::pair<unsigned, unsigned>;  // bit length, bits
  std::map<Prefix, unsigned> leaves_;
  std::set<Prefix> inner_;
};

Status ReadTree(BitReader& bits, unsigned symbols, PrefixCode& tree) {
  std::vector<Code> codes;
  if (const Status s = ReadCodes(bits, symbols, codes); s != Status::kOk) return s;
  return tree.Build(codes, symbols);
}

}  // namespace

Status Explode(std::uint16_t flags, PackedSource& source, OutputSink& sink, TableMemory& memory) {
  const bool bigWindow = (flags & 0x02) != 0;
  const bool literalTree = (flags & 0x04) != 0;
  const unsigned windowSize = bigWindow ? 8192 : 4096;
  const unsigned lowBits = bigWindow ? 7 : 6;
  const unsigned minimumMatch = literalTree ? 3 : 2;

  // The blocks of the DOS program, in its order and sizes: the two small
  // trees, the literal tree, the window and the work table of bit lengths,
  // symbols and codes. The codes themselves are kept in PrefixCode, but a
  // tight memory arena must refuse the same members as it always did.
  TableBlock<std::int16_t> distanceSlots(memory, 4 * 64);
  TableBlock<std::int16_t> lengthSlots(memory, 4 * 64);
  TableBlock<std::int16_t> literalSlots(memory, literalTree ? 4 * 256 : 0);
  TableBlock<std::uint8_t> windowBytes(memory, windowSize);
  TableBlock<std::uint32_t> lengthEntries(memory, 256);
  if (!distanceSlots.ok() || !lengthSlots.ok() || (literalTree && !literalSlots.ok()) || !windowBytes.ok() ||
      !lengthEntries.ok()) {
    return Status::kNoMemory;
  }
  BitReader bits(source);
  PrefixCode literals;
  PrefixCode lengths;
  PrefixCode distances;
  if (literalTree) {
    if (const Status s = ReadTree(bits, 256, literals); s != Status::kOk) return s;
  }
  if (const Status s = ReadTree(bits, 64, lengths); s != Status::kOk) return s;
  if (const Status s = ReadTree(bits, 64, distances); s != Status::kOk) return s;

  SlidingWindow window(windowBytes.get(), windowSize);
  // One literal or copy comes before the first size test, as on DOS.
  do {
    if (bits.Overrun()) return Status::Corrupt(reason::kDataCutShort);
    if (sink.Failed()) return Status::kWriteFailed;
    if (bits.ReadOneBit() == 1) {
      int literal;
      if (literalTree) {
        literal = literals.Decode(bits);
        if (literal < 0) return Status::Corrupt(reason::kBadLiteralCode);
      } else {
        literal = static_cast<int>(bits.ReadBits(8));
      }
      window.Emit(sink, static_cast<std::uint8_t>(literal));
    } else {
      // The raw low bits of the distance come before its coded high bits.
      const unsigned low = bits.ReadBits(lowBits);
      const int high = distances.Decode(bits);
      if (high < 0) return Status::Corrupt(reason::kBadDistanceCode);
      const unsigned distance = ((static_cast<unsigned>(high) << lowBits) | low) & (windowSize - 1);
      int length = lengths.Decode(bits);
      if (length < 0) return Status::Corrupt(reason::kBadLengthCode);
      if (length == 63) length += static_cast<int>(bits.ReadBits(8));
      window.Copy(sink, distance + 1, static_cast<unsigned>(length) + minimumMatch);
    }
  } while (!sink.Done());
  return SinkStatus(sink);
}

}  // namespace fi::unpack::reference
