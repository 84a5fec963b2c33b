#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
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
// refuses the same members. Where each code's string was last written and
// how long it is live beside the tables, so that copying a code's string
// touches one entry.
constexpr std::size_t kShrinkBlockSize = 5 * kCodes + 2 * (kCodes - kFirstFree) + 2 * kCodes;

struct ShrinkTables {
  std::uint8_t suffix[kCodes];
  std::int16_t parent[kCodes];                   // -1: not defined
  std::uint16_t freeCodes[kCodes - kFirstFree];  // position p at index p - 257
};
static_assert(sizeof(ShrinkTables) <= kShrinkBlockSize);

// Output kept for copying strings: a code whose string was last seen within
// this distance is copied from there instead of walked byte by byte.
constexpr std::uint32_t kRecent = 1u << 18;
constexpr unsigned kCopySlack = 16;

// The code numbers, for refilling the pool with codes never used.
constexpr auto kCodeNumbers = [] {
  std::array<std::uint16_t, kCodes> numbers{};
  for (unsigned c = 0; c < kCodes; ++c) numbers[c] = static_cast<std::uint16_t>(c);
  return numbers;
}();

// Row b: byte b, then bytes that the next output overwrites.
constexpr auto kLiteralRows = [] {
  std::array<std::uint8_t, 256 * kCopySlack> rows{};
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned i = 0; i < kCopySlack; ++i) rows[b * kCopySlack + i] = static_cast<std::uint8_t>(b);
  }
  return rows;
}();

class Unshrinker {
 public:
  // The tables are set up only as far as the codes read can reach: a member
  // of a few bytes, of which an archive may hold thousands, must not pay for
  // 8,192 entries. Until the first partial clear the codes defined are
  // 257 and up in order, so the free-code pool is not needed either.
  Unshrinker(ShrinkTables& t, PackedSource& source, OutputSink& sink)
      : t_(t),
        bits_(source),
        sink_(sink),
        codes_(std::make_unique_for_overwrite<Code[]>(kCodes)),
        recent_(std::make_unique_for_overwrite<std::uint8_t[]>(kRecent)) {
    sink_.KeepHistory(recent_.get(), kRecent);
    for (unsigned c = 0; c <= kClearCode; ++c) {
      codes_[c] = {0, 0};
      t_.suffix[c] = static_cast<std::uint8_t>(c < 256 ? c : 0);
      t_.parent[c] = -1;
    }
    Reach(9);
  }

  ~Unshrinker() { sink_.KeepHistory(nullptr, 0); }
  Unshrinker(const Unshrinker&) = delete;
  Unshrinker& operator=(const Unshrinker&) = delete;

  Status Run();

 private:
  // Entries up to the largest code of `codeSize` bits become undefined codes,
  // unless they have been defined already.
  void Reach(unsigned codeSize) {
    const unsigned limit = std::min(1u << codeSize, kCodes);
    for (unsigned c = std::max(ready_, pristine_ ? nextFree_ : 0u); c < limit; ++c) {
      codes_[c] = {0, 0};
      t_.suffix[c] = 0;
      t_.parent[c] = -1;
    }
    ready_ = std::max(ready_, limit);
  }
  // The code the next new entry gets.
  [[nodiscard]] unsigned NextCode() const {
    return pristine_ ? nextFree_ : t_.freeCodes[nextFree_ - kFirstFree];
  }

  // A byte code, or a string copied from where it was last written (an
  // undefined code stands for the previous string and its first byte).
  // False leaves the code to the table walk.
  bool CopyString(unsigned code, unsigned previous, std::uint8_t& firstByte, std::uint32_t& length) {
    const std::uint32_t at = sink_.Count();
    if (code < 256) {
      firstByte = static_cast<std::uint8_t>(code);
      sink_.Put(firstByte);
      length = 1;
    } else if (Defined(code)) {
      if (codes_[code].length == 0 || !CopyRecent(at - codes_[code].start, codes_[code].length, &firstByte))
        return false;
      length = codes_[code].length;
    } else {
      if (!Known(previous) || !CopyRecent(at - lastStart_, lastLength_ + 1, nullptr)) return false;
      length = lastLength_ + 1;
    }
    return true;
  }
  [[nodiscard]] bool Defined(unsigned c) const { return t_.parent[c] >= 0; }
  // Whether the output at start_[c] still spells code c's string. A code
  // defined on a prefix whose string is known keeps it: its chain cannot
  // change while it is defined, since a code with children is never
  // cleared and a defined code is never handed out again. A prefix that was
  // not defined (damaged data) leaves the new code to the table walk.
  [[nodiscard]] bool Known(unsigned c) const {
    return c < 256 || (c >= kFirstFree && Defined(c) && codes_[c].length != 0);
  }
  // Copies `length` bytes that start `distance` back, when they are recent
  // enough and fit before the buffer's end; false leaves it to the walk.
  // `first` receives the first byte, read from where it is copied from.
  bool CopyRecent(std::uint32_t distance, std::size_t length, std::uint8_t* first) {
    if (distance > kRecent || length + kCopySlack >= sink_.Room()) return false;
    if (first != nullptr) {
      const std::uint32_t buffered = sink_.Buffered();
      *first = distance <= buffered ? sink_.Cursor()[-static_cast<std::ptrdiff_t>(distance)]
                                    : recent_[(sink_.Count() - distance) & (kRecent - 1)];
    }
    CopyBackWithSlack(sink_.Cursor(), sink_.Buffered(), sink_.Count(), recent_.get(), kRecent - 1, distance,
                      static_cast<unsigned>(length));
    sink_.Advance(length);
    return true;
  }
  // The fast loop: the codes whose strings are copied, with the bit buffer,
  // the input and the output cursor in locals the compiler keeps in
  // registers (every byte stored through a pointer could otherwise alias the
  // members and have them reloaded).
  //
  // On entry: `code` has been read and not yet handled; `previous` and
  // `firstByte` are the previous code and the first byte of its string, as
  // the main loop keeps them; no filler has been taken beyond the limit and
  // no write has failed. Each step starts only while the chunk holds the 8
  // bytes of the next top-up (a code of 13 bits is read after each step) and
  // the buffer has room for a string of 16 bytes and its slack; a longer
  // string needs room for itself. Then nothing can fill the buffer, fail a
  // write, reach the member's size or take filler, so the main loop's checks
  // hold without being made.
  //
  // On exit the bit reader, the source, the sink, the table and the last
  // string written hold what the steps did, as the main loop would have left
  // them. Returns the first code read and not handled, for the main loop: a
  // control code, one whose string needs the table walk (older than the
  // recent output, or built on an undefined code of damaged data), or any
  // code once the input or the room runs short. Damage is always left to the
  // main loop.
  unsigned RunCopies(unsigned code, unsigned codeSize, unsigned& previousOut, std::uint8_t& firstByteOut) {
    PackedSource& source = bits_.Source();
    const std::uint8_t* in = source.Position();
    const std::uint8_t* const inEnd = in + source.Buffered();
    BitRegisters r(bits_.Save());
    std::uint8_t* const start = sink_.Cursor();
    std::uint8_t* out = start;
    std::uint8_t* const stop = start + sink_.Room();
    const std::uint8_t* const bufferStart = sink_.BufferStart();
    const std::uint32_t base = sink_.Count() - sink_.Buffered();
    Code* const codes = codes_.get();
    const std::uint8_t* const recent = recent_.get();
    std::uint8_t* const suffix = t_.suffix;
    std::int16_t* const parent = t_.parent;
    const std::uint16_t* const freeCodes = t_.freeCodes;
    const bool pristine = pristine_;
    unsigned previous = previousOut;
    std::uint8_t first = firstByteOut;
    std::uint32_t lastStart = lastStart_;
    std::uint32_t lastLength = lastLength_;
    unsigned nextFree = nextFree_;
    std::uint64_t* const hasChildren = hasChildren_;
    const auto known = [codes](unsigned c) {
      // A known length means a defined code: clearing a code zeroes both.
      return c < 256 || (c >= kFirstFree && codes[c].length != 0);
    };
    while (code != kClearCode && inEnd - in >= 8 && stop - out > 2 * kCopySlack) {
      const auto buffered = static_cast<std::uint32_t>(out - bufferStart);
      const std::uint32_t here = base + buffered;
      const Code e = codes[code];
      const std::uint32_t distance = here - e.start;
      // Most codes are a byte, or a defined string of up to 16 bytes that
      // lies wholly in the buffer at least 16 back, or wholly in the recent
      // output before it: one move of 16 bytes from the row of the byte or
      // from the string's last place, chosen without a branch, since which
      // of them comes next is anyone's guess. A code with a known length is
      // defined (clearing a code zeroes both), and the tests are combined
      // without short cuts, which would be branches too.
      const bool literal = code < 256;
      const std::uint32_t at = (here - distance) & (kRecent - 1);
      const bool inBuffer = (distance >= kCopySlack) & (distance <= buffered);
      const bool inRecent = (distance > buffered) & (distance <= kRecent) &
                            (distance - buffered >= e.length) & (at <= kRecent - kCopySlack);
      const bool plain = literal | ((e.length - 1u < kCopySlack) & (inBuffer | inRecent));
      std::uint32_t length = literal ? 1u : e.length;
      if (plain) [[likely]] {
        const std::uint8_t* const from = literal    ? kLiteralRows.data() + kCopySlack * code
                                         : inBuffer ? out - distance
                                                    : recent + at;
        first = *from;
        std::memcpy(out, from, kCopySlack);
        out += length;
        // A byte code's place is never read: storing it spares a branch.
        codes[code].start = here;
      } else if (parent[code] >= 0) {
        if (e.length == 0 || distance > kRecent ||
            length + kCopySlack >= static_cast<std::size_t>(stop - out))
          break;
        first = distance <= buffered ? out[-static_cast<std::ptrdiff_t>(distance)]
                                     : recent[(here - distance) & (kRecent - 1)];
        CopyBackWithSlack(out, buffered, here, recent, kRecent - 1, distance, length);
        out += length;
        codes[code].start = here;
      } else {
        // Undefined: the previous string and its first byte, which `first`
        // still holds.
        if (!known(previous)) break;
        length = lastLength + 1;
        const std::uint32_t back = here - lastStart;
        if (back > kRecent || length + kCopySlack >= static_cast<std::size_t>(stop - out)) break;
        CopyBackWithSlack(out, buffered, here, recent, kRecent - 1, back, length);
        out += length;
      }
      if (nextFree < kCodes) {
        const unsigned c = pristine ? nextFree : freeCodes[nextFree - kFirstFree];
        ++nextFree;
        hasChildren[previous / 64] |= std::uint64_t{1} << (previous % 64);
        codes[c] = {known(previous) ? static_cast<std::uint16_t>(lastLength + 1) : std::uint16_t{0},
                    lastStart};
        suffix[c] = first;
        parent[c] = static_cast<std::int16_t>(previous);
      }
      lastStart = here;
      lastLength = length;
      previous = code;
      r.TopUp(in);
      const unsigned low = r.Group(8);
      code = (r.Group(codeSize - 8) << 8) | low;
    }
    sink_.Advance(static_cast<std::size_t>(out - start));
    bits_.Restore(r.State());
    source.Skip(static_cast<std::size_t>(in - source.Position()));
    previousOut = previous;
    firstByteOut = first;
    lastStart_ = lastStart;
    lastLength_ = lastLength;
    nextFree_ = nextFree;
    return code;
  }
  // A table that is full defines nothing until the next partial clear.
  void AddCode(unsigned prefix, std::uint8_t suffix) {
    if (nextFree_ >= kCodes) return;
    const unsigned c = NextCode();
    ++nextFree_;
    hasChildren_[prefix / 64] |= std::uint64_t{1} << (prefix % 64);
    // The new string is the prefix's, as just written, and its next byte.
    codes_[c] = {Known(prefix) ? static_cast<std::uint16_t>(lastLength_ + 1) : std::uint16_t{0}, lastStart_};
    t_.suffix[c] = suffix;
    t_.parent[c] = static_cast<std::int16_t>(prefix);
  }

  // Every code without children is cleared, free ones included, and the pool
  // is refilled so that the cleared codes are handed out lowest first. A
  // parent that loses its last child here survives until the next clear.
  //
  // Which codes have children is kept as a bit map, a bit set with every new
  // code and worked out anew from the codes that stay at each clear, rather
  // than as a count per code: a stream that clears whenever the table is
  // full clears every few thousand codes, and lowering counts code by code
  // was a fifth of the decoding time. Codes above every code defined and
  // every prefix named are free and childless: they go back into the pool
  // in order, without being looked at. The pool hands codes out in
  // increasing order, so the last one handed out is the highest since the
  // last clear; a prefix is a code read, below 2 to the code size.
  void PartialClear(unsigned codeSize) {
    const unsigned lastGiven = pristine_                ? nextFree_ - 1
                               : nextFree_ > poolStart_ ? t_.freeCodes[nextFree_ - 1 - kFirstFree]
                                                        : 0;
    const unsigned top = std::min(kCodes, std::max({kept_, lastGiven + 1, 1u << codeSize}));
    Reach(13);
    pristine_ = false;
    const auto inRange = [top](unsigned w) {
      std::uint64_t m = ~std::uint64_t{0};
      if (w == kFirstFree / 64) m &= ~std::uint64_t{0} << (kFirstFree % 64);
      if (w == (top - 1) / 64 && top % 64 != 0) m &= (std::uint64_t{1} << (top % 64)) - 1;
      return m;
    };
    const unsigned firstWord = kFirstFree / 64;
    const unsigned lastWord = top > kFirstFree ? (top - 1) / 64 : firstWord - 1;
    std::uint64_t leaves[kCodes / 64];
    unsigned cleared = kCodes - std::max(top, kFirstFree);
    for (unsigned w = firstWord; w <= lastWord; ++w) {
      leaves[w] = ~hasChildren_[w] & inRange(w);
      cleared += static_cast<unsigned>(std::popcount(leaves[w]));
    }
    nextFree_ = kCodes - cleared;
    poolStart_ = nextFree_;
    std::uint16_t* pool = t_.freeCodes + (nextFree_ - kFirstFree);
    for (unsigned w = firstWord; w <= lastWord; ++w) {
      for (std::uint64_t left = leaves[w]; left != 0; left &= left - 1) {
        const unsigned c = w * 64 + static_cast<unsigned>(std::countr_zero(left));
        *pool++ = static_cast<std::uint16_t>(c);
        codes_[c] = {0, 0};
        t_.parent[c] = -1;
        t_.suffix[c] = 0;
      }
    }
    if (top < kCodes) std::memcpy(pool, kCodeNumbers.data() + top, (kCodes - top) * sizeof *pool);
    // The children left: those of the codes that stay.
    std::uint64_t kept[kCodes / 64] = {};
    kept_ = kFirstFree;
    for (unsigned w = firstWord; w <= lastWord; ++w) {
      for (std::uint64_t left = hasChildren_[w] & inRange(w); left != 0; left &= left - 1) {
        const unsigned c = w * 64 + static_cast<unsigned>(std::countr_zero(left));
        kept_ = c + 1;
        const int p = t_.parent[c];
        if (p >= 0)
          kept[static_cast<unsigned>(p) / 64] |= std::uint64_t{1} << (static_cast<unsigned>(p) % 64);
      }
    }
    std::memcpy(hasChildren_, kept, sizeof kept);
  }

  ShrinkTables& t_;
  BitReader bits_;
  OutputSink& sink_;
  unsigned nextFree_ = kFirstFree;
  unsigned ready_ = kFirstFree;      // entries below are set up or defined
  unsigned poolStart_ = kFirstFree;  // where the pool began at the last clear
  unsigned kept_ = kFirstFree;       // above the codes the last clear kept
  std::uint64_t hasChildren_[kCodes / 64] = {};
  bool pristine_ = true;  // no partial clear yet: code p sits at pool position p
  // A string is gathered from its last byte backwards, so it is filled from
  // the top down and ends up in reading order.
  std::uint8_t string_[kCodes + 1];
  // Where each code's string was written and how long it is (0: unknown),
  // kept beside the tables, and the last string written.
  struct Code {
    std::uint16_t length;
    std::uint32_t start;
  };
  std::unique_ptr<Code[]> codes_;
  std::unique_ptr<std::uint8_t[]> recent_;
  std::uint32_t lastStart_ = 0;
  std::uint32_t lastLength_ = 1;
};

Status Unshrinker::Run() {
  unsigned codeSize = 9;
  unsigned previous = bits_.ReadBits(9);
  auto firstByte = static_cast<std::uint8_t>(previous);
  // Written before the size test: even a member of size 0 decodes this code.
  sink_.Put(firstByte);
  unsigned code = bits_.ReadBits(codeSize);
  std::uint8_t* const top = string_ + kCodes + 1;
  std::uint32_t stringLength = 0;
  while (!sink_.Done()) {
    if (bits_.Overrun()) return Status::Corrupt(reason::kDataCutShort);
    if (sink_.Failed()) return Status::kWriteFailed;
    code = RunCopies(code, codeSize, previous, firstByte);
    if (code == kClearCode) {
      const unsigned s = bits_.ReadBits(codeSize);
      if (s == 1) {
        // Valid streams stop at 13 bits; wider codes could not name a table
        // entry anyway.
        if (codeSize == kMaxCodeSize) return Status::Corrupt(reason::kCodeSizeTooLarge);
        ++codeSize;
        Reach(codeSize);
      } else if (s == 2) {
        PartialClear(codeSize);
      } else {
        return Status::Corrupt(reason::kBadControlCode);
      }
    } else if (const std::uint32_t here = sink_.Count();
               CopyString(code, previous, firstByte, stringLength)) {
      // The copy just written is the nearest one from now on.
      if (code >= kFirstFree && Defined(code)) codes_[code].start = here;
      AddCode(previous, firstByte);
      lastStart_ = here;
      lastLength_ = stringLength;
      previous = code;
    } else {
      const unsigned incoming = code;
      std::uint8_t* p = top;
      int walk = static_cast<int>(code);
      // The code about to be defined may be used at once: it stands for the
      // previous string and that string's first byte.
      if (code >= kFirstFree && t_.parent[code] < 0) {
        *--p = firstByte;
        walk = static_cast<int>(previous);
      }
      while (walk >= static_cast<int>(kFirstFree)) {
        if (top - p == kCodes) {
          // A chain this long is a loop in damaged data; what was decoded
          // so far still reaches the file.
          sink_.Flush();
          return Status::Corrupt(reason::kCodeLoop);
        }
        *--p = t_.suffix[walk];
        walk = t_.parent[static_cast<unsigned>(walk)];
      }
      // A chain through a cleared code ends on "no parent"; its first byte
      // would lie outside the table.
      if (walk < 0) return Status::Corrupt(reason::kUndefinedCode);
      firstByte = t_.suffix[walk];
      *--p = firstByte;
      const auto length = static_cast<std::size_t>(top - p);
      if (length < sink_.Room()) {
        std::memcpy(sink_.Cursor(), p, length);
        sink_.Advance(length);
      } else {
        for (; p != top; ++p) sink_.Put(*p);
      }
      if (code >= kFirstFree && Defined(code)) codes_[code].start = here;
      AddCode(previous, firstByte);
      lastStart_ = here;
      lastLength_ = static_cast<std::uint32_t>(length);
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
