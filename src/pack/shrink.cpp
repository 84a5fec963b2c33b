#include "pack/shrink.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

#include "pack/bit_writer.hpp"

namespace fi::pack {

namespace {

constexpr int kFirstFree = 257;
constexpr int kCodes = 8192;
constexpr int kControl = 256;
[[maybe_unused]] constexpr int kMaxCodeSize = 13;

// (parent, suffix) -> code, with open addressing: no allocation per code,
// and a partial clear rebuilds it without the entries it dropped.
class CodeMap {
 public:
  CodeMap() : keys_(kSlots, kEmpty), codes_(kSlots, 0) {}

  void Set(std::uint32_t key, int code) {
    std::size_t i = Slot(key);
    while (keys_[i] != kEmpty && keys_[i] != key) i = (i + 1) & (kSlots - 1);
    keys_[i] = key;
    codes_[i] = static_cast<std::int16_t>(code);
  }

  int Find(std::uint32_t key) const {
    for (std::size_t i = Slot(key); keys_[i] != kEmpty; i = (i + 1) & (kSlots - 1)) {
      if (keys_[i] == key) return codes_[i];
    }
    return -1;
  }

  // Drops the entry when it maps key to code; Rebuild must follow before
  // the next Set.
  void EraseIf(std::uint32_t key, int code) {
    for (std::size_t i = Slot(key); keys_[i] != kEmpty; i = (i + 1) & (kSlots - 1)) {
      if (keys_[i] == key) {
        if (codes_[i] == code) keys_[i] = kGone;
        return;
      }
    }
  }

  void Rebuild() {
    std::vector<std::pair<std::uint32_t, std::int16_t>> live;
    for (std::size_t i = 0; i < kSlots; ++i) {
      if (keys_[i] != kEmpty && keys_[i] != kGone) live.emplace_back(keys_[i], codes_[i]);
    }
    std::fill(keys_.begin(), keys_.end(), kEmpty);
    for (const auto& [key, code] : live) Set(key, code);
  }

 private:
  // Twice the most codes there can be, so probes stay short.
  static constexpr std::size_t kSlots = 16384;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFU;
  static constexpr std::uint32_t kGone = 0xFFFFFFFEU;  // no key reaches this: codes are below 8192
  static std::size_t Slot(std::uint32_t key) { return (key * 2654435761U) >> (32 - 14); }

  std::vector<std::uint32_t> keys_;
  std::vector<std::int16_t> codes_;
};

// The code table exactly as the unshrinker keeps it. Partial clears leave
// entries whose parent is a freed code; when that code is handed out again
// those entries change their string with it, so the encoder keeps parent
// numbers, not strings, and finds children through (parent, suffix).
class Table {
 public:
  Table() : parent_(kCodes, -1), suffix_(kCodes, 0), children_(kCodes, 0), pool_(kCodes, 0) {
    for (int c = 0; c < 256; ++c) suffix_[c] = static_cast<std::uint8_t>(c);
    for (int p = kFirstFree; p < kCodes; ++p) pool_[p] = p;
  }

  bool Full() const { return nextFree_ >= kCodes; }

  void Add(int prefix, std::uint8_t suffix) {
    if (Full()) return;
    const int c = pool_[nextFree_++];
    parent_[c] = prefix;
    suffix_[c] = suffix;
    ++children_[prefix];
    lookup_.Set(Key(prefix, suffix), c);
  }

  int Child(int code, std::uint8_t byte) const { return lookup_.Find(Key(code, byte)); }

  void PartialClear() {
    std::vector<int> stack;
    for (int c = kFirstFree; c < kCodes; ++c) {
      if (children_[c] == 0) stack.push_back(c);
    }
    nextFree_ = kCodes;
    while (!stack.empty()) {
      const int c = stack.back();
      stack.pop_back();
      if (parent_[c] != -1) {
        --children_[parent_[c]];
        lookup_.EraseIf(Key(parent_[c], suffix_[c]), c);
      }
      parent_[c] = -1;
      suffix_[c] = 0;
      children_[c] = 0;
      pool_[--nextFree_] = c;
    }
    lookup_.Rebuild();
  }

 private:
  static std::uint32_t Key(int code, std::uint8_t byte) {
    return (static_cast<std::uint32_t>(code) << 8) | byte;
  }

  std::vector<int> parent_;
  std::vector<std::uint8_t> suffix_;
  std::vector<std::uint16_t> children_;
  std::vector<int> pool_;
  int nextFree_ = kFirstFree;
  CodeMap lookup_;
};

// One byte of look-ahead over the input.
class ByteReader {
 public:
  explicit ByteReader(Input& in) : in_(in), block_(64 * 1024) {}
  int Peek() {
    if (at_ == have_) {
      have_ = in_.Read(block_);
      at_ = 0;
      if (have_ == 0) return -1;
    }
    return block_[at_];
  }
  void Skip() { ++at_; }

 private:
  Input& in_;
  std::vector<std::uint8_t> block_;
  std::size_t have_ = 0;
  std::size_t at_ = 0;
};

}  // namespace

void Shrink(Input& in, Output& out) {
  in.Rewind();
  ByteReader reader(in);
  BitWriter bits(out);
  Table table;
  int codeSize = 9;
  int previous = -1;
  for (int next = reader.Peek(); next >= 0; next = reader.Peek()) {
    const auto first = static_cast<std::uint8_t>(next);
    if (previous >= 0) {
      // The old archivers cleared as soon as the table was full; clearing
      // first lets the pending entry (previous, next byte) still be made.
      if (table.Full()) {
        bits.Put(kControl, codeSize);
        bits.Put(2, codeSize);
        table.PartialClear();
      }
      // The unshrinker makes this entry only after it has decoded the next
      // code, but its suffix is the first byte of that code's string, which
      // is the next byte whatever code follows. Making it now lets the match
      // below use it: that is the code the unshrinker sees undefined and
      // rebuilds from the previous string (the KwKwK case).
      table.Add(previous, first);
    }
    reader.Skip();
    int code = first;
    for (int b = reader.Peek(); b >= 0; b = reader.Peek()) {
      const int child = table.Child(code, static_cast<std::uint8_t>(b));
      if (child < 0) break;
      code = child;
      reader.Skip();
    }
    while (code >= (1 << codeSize)) {
      assert(codeSize < kMaxCodeSize);
      bits.Put(kControl, codeSize);
      bits.Put(1, codeSize);
      ++codeSize;
    }
    bits.Put(static_cast<std::uint32_t>(code), codeSize);
    previous = code;
  }
  bits.Finish();
}
}  // namespace fi::pack
