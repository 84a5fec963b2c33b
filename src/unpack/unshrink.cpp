#include <cstdint>
#include <cstring>
#include <new>

#include "unpack/decoders.hpp"

namespace fi::unpack {

namespace {

constexpr unsigned kCodes = 8192;
constexpr unsigned kFirstFree = 257;
constexpr unsigned kClearCode = 256;
constexpr unsigned kMaxCodeSize = 13;

// The DOS program took CodeTable, FreeCodes and DecodeStack as 73,214 bytes;
// the member still takes a block of that size, so a tight memory arena
// refuses the same members. Inside it, parent and suffix sit side by side,
// since the string walk reads both for every byte.
constexpr std::size_t kShrinkBlockSize = 5 * kCodes + 2 * (kCodes - kFirstFree) + 2 * kCodes;

struct ShrinkTables {
  struct Code {
    std::int16_t parent;
    std::uint8_t suffix;
  };
  Code codes[kCodes];
  std::uint16_t children[kCodes];
  std::uint16_t freeCodes[kCodes - kFirstFree];  // position p at index p - 257
};
static_assert(sizeof(ShrinkTables) <= kShrinkBlockSize);

class Unshrinker {
 public:
  Unshrinker(ShrinkTables& t, PackedSource& source, OutputSink& sink) : t_(t), bits_(source), sink_(sink) {
    for (unsigned c = 0; c < kCodes; ++c) {
      t_.codes[c] = {-1, static_cast<std::uint8_t>(c < 256 ? c : 0)};
      t_.children[c] = 0;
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
    t_.codes[c] = {static_cast<std::int16_t>(prefix), suffix};
    ++t_.children[prefix];
  }

  // Every code without children is cleared, free ones included, and the pool
  // is refilled so that the cleared codes are handed out lowest first. A
  // parent that loses its last child here survives until the next clear.
  void PartialClear() {
    unsigned depth = 0;
    for (unsigned c = kFirstFree; c < kCodes; ++c) {
      if (t_.children[c] == 0) work_[depth++] = static_cast<std::uint16_t>(c);
    }
    nextFree_ = kCodes;
    while (depth > 0) {
      const unsigned c = work_[--depth];
      if (t_.codes[c].parent >= 0) --t_.children[static_cast<unsigned>(t_.codes[c].parent)];
      t_.codes[c] = {-1, 0};
      t_.children[c] = 0;
      --nextFree_;
      t_.freeCodes[nextFree_ - kFirstFree] = static_cast<std::uint16_t>(c);
    }
  }

  ShrinkTables& t_;
  BitReader bits_;
  OutputSink& sink_;
  unsigned nextFree_ = kFirstFree;
  // A string is gathered from its last byte backwards, so it is filled from
  // the top down and ends up in reading order.
  std::uint8_t string_[kCodes + 1];
  std::uint16_t work_[kCodes];
};

Status Unshrinker::Run() {
  unsigned codeSize = 9;
  unsigned previous = bits_.ReadBits(9);
  auto firstByte = static_cast<std::uint8_t>(previous);
  // Written before the size test: even a member of size 0 decodes this code.
  sink_.Put(firstByte);
  unsigned code = bits_.ReadBits(codeSize);
  std::uint8_t* const top = string_ + kCodes + 1;
  while (!sink_.Done()) {
    if (bits_.Overrun()) return Status::kCorrupt;
    if (sink_.Failed()) return Status::kWriteFailed;
    if (code == kClearCode) {
      const unsigned s = bits_.ReadBits(codeSize);
      if (s == 1) {
        // Valid streams stop at 13 bits; wider codes could not name a table
        // entry anyway.
        if (codeSize == kMaxCodeSize) return Status::kCorrupt;
        ++codeSize;
      } else if (s == 2) {
        PartialClear();
      } else {
        return Status::kCorrupt;
      }
    } else {
      const unsigned incoming = code;
      std::uint8_t* p = top;
      int walk = static_cast<int>(code);
      // The code about to be defined may be used at once: it stands for the
      // previous string and that string's first byte.
      if (code >= kFirstFree && t_.codes[code].parent < 0) {
        *--p = firstByte;
        walk = static_cast<int>(previous);
      }
      while (walk >= static_cast<int>(kFirstFree)) {
        if (top - p == kCodes) {
          // A chain this long is a loop in damaged data; what was decoded
          // so far still reaches the file.
          sink_.Flush();
          return Status::kCorrupt;
        }
        const ShrinkTables::Code entry = t_.codes[walk];
        *--p = entry.suffix;
        walk = entry.parent;
      }
      // A chain through a cleared code ends on "no parent"; its first byte
      // would lie outside the table.
      if (walk < 0) return Status::kCorrupt;
      firstByte = t_.codes[walk].suffix;
      *--p = firstByte;
      const auto length = static_cast<std::size_t>(top - p);
      if (length < sink_.Room()) {
        std::memcpy(sink_.Cursor(), p, length);
        sink_.Advance(length);
      } else {
        for (; p != top; ++p) sink_.Put(*p);
      }
      AddCode(previous, firstByte);
      previous = incoming;
    }
    code = bits_.ReadBits(codeSize);
  }
  return SinkStatus(sink_);
}

}  // namespace

Status Unshrink(PackedSource& source, OutputSink& sink, TableMemory& memory) {
  TableBlock<std::uint8_t> block(memory, kShrinkBlockSize);
  if (!block.ok()) return Status::kNoMemory;
  auto* tables = new (block.get()) ShrinkTables;
  Unshrinker u(*tables, source, sink);
  return u.Run();
}

}  // namespace fi::unpack
