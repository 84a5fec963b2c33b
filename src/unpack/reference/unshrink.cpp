#include <cstdint>

#include "unpack/reference/reference.hpp"

namespace fi::unpack::reference {

namespace {

constexpr unsigned kCodes = 8192;
constexpr unsigned kFirstFree = 257;
constexpr unsigned kClearCode = 256;
constexpr unsigned kMaxCodeSize = 13;

// CodeTable, FreeCodes and DecodeStack: 73,214 bytes together, as the DOS
// program took them; held as arrays side by side in one block.
struct ShrinkTables {
  std::int16_t parent[kCodes];
  std::uint8_t suffix[kCodes];
  std::uint16_t children[kCodes];
  std::uint16_t freeCodes[kCodes - kFirstFree];  // position p at index p - 257
  std::uint16_t stack[kCodes];
};

class Unshrinker {
 public:
  Unshrinker(ShrinkTables& t, PackedSource& source, OutputSink& sink) : t_(t), bits_(source), sink_(sink) {
    for (unsigned c = 0; c < kCodes; ++c) {
      t_.parent[c] = -1;
      t_.children[c] = 0;
      t_.suffix[c] = c < 256 ? static_cast<std::uint8_t>(c) : 0;
    }
    for (unsigned p = kFirstFree; p < kCodes; ++p)
      t_.freeCodes[p - kFirstFree] = static_cast<std::uint16_t>(p);
  }

  Status Run();

 private:
  // A table that is full defines nothing until the next partial clear.
  void AddCode(unsigned prefix, std::uint8_t suffix) {
    if (nextFree_ >= kCodes) return;
    const unsigned c = t_.freeCodes[nextFree_ - kFirstFree];
    ++nextFree_;
    t_.parent[c] = static_cast<std::int16_t>(prefix);
    t_.suffix[c] = suffix;
    ++t_.children[prefix];
  }

  // Every code without children is cleared, free ones included, and the pool
  // is refilled so that the cleared codes are handed out lowest first. A
  // parent that loses its last child here survives until the next clear.
  void PartialClear() {
    unsigned depth = 0;
    for (unsigned c = kFirstFree; c < kCodes; ++c) {
      if (t_.children[c] == 0) t_.stack[depth++] = static_cast<std::uint16_t>(c);
    }
    nextFree_ = kCodes;
    while (depth > 0) {
      const unsigned c = t_.stack[--depth];
      if (t_.parent[c] >= 0) --t_.children[static_cast<unsigned>(t_.parent[c])];
      t_.parent[c] = -1;
      t_.suffix[c] = 0;
      t_.children[c] = 0;
      --nextFree_;
      t_.freeCodes[nextFree_ - kFirstFree] = static_cast<std::uint16_t>(c);
    }
  }

  ShrinkTables& t_;
  BitReader bits_;
  OutputSink& sink_;
  unsigned nextFree_ = kFirstFree;
};

Status Unshrinker::Run() {
  unsigned codeSize = 9;
  unsigned previous = bits_.ReadBits(9);
  auto firstByte = static_cast<std::uint8_t>(previous);
  // Written before the size test: even a member of size 0 decodes this code.
  sink_.Put(firstByte);
  unsigned code = bits_.ReadBits(codeSize);
  while (!sink_.Done()) {
    if (bits_.Overrun()) return Status::Corrupt(reason::kDataCutShort);
    if (sink_.Failed()) return Status::kWriteFailed;
    if (code == kClearCode) {
      const unsigned s = bits_.ReadBits(codeSize);
      if (s == 1) {
        // Valid streams stop at 13 bits; wider codes could not name a table
        // entry anyway.
        if (codeSize == kMaxCodeSize) return Status::Corrupt(reason::kCodeSizeTooLarge);
        ++codeSize;
      } else if (s == 2) {
        PartialClear();
      } else {
        return Status::Corrupt(reason::kBadControlCode);
      }
    } else {
      const unsigned incoming = code;
      unsigned depth = 0;
      int walk = static_cast<int>(code);
      // The code about to be defined may be used at once: it stands for the
      // previous string and that string's first byte.
      if (code >= kFirstFree && t_.parent[code] < 0) {
        t_.stack[depth++] = firstByte;
        walk = static_cast<int>(previous);
      }
      while (walk >= static_cast<int>(kFirstFree)) {
        if (depth == kCodes) {
          // A chain this long is a loop in damaged data; what was decoded
          // so far still reaches the file.
          sink_.Flush();
          return Status::Corrupt(reason::kCodeLoop);
        }
        t_.stack[depth++] = t_.suffix[walk];
        walk = t_.parent[walk];
      }
      // A chain through a cleared code ends on "no parent"; its first byte
      // would lie outside the table.
      if (walk < 0) return Status::Corrupt(reason::kUndefinedCode);
      firstByte = t_.suffix[walk];
      sink_.Put(firstByte);
      while (depth > 0) sink_.Put(static_cast<std::uint8_t>(t_.stack[--depth]));
      AddCode(previous, firstByte);
      previous = incoming;
    }
    code = bits_.ReadBits(codeSize);
  }
  return SinkStatus(sink_);
}

}  // namespace

Status Unshrink(PackedSource& source, OutputSink& sink, TableMemory& memory) {
  TableBlock<ShrinkTables> tables(memory, 1);
  if (!tables.ok()) return Status::kNoMemory;
  Unshrinker u(*tables.get(), source, sink);
  return u.Run();
}

}  // namespace fi::unpack::reference
