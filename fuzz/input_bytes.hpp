#pragma once
// Shared by the script, condition, key script, snapshot and DISK line fuzz
// targets: numbers and selections taken off the front of the fuzz input, so
// that the rest can be the text under test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script/run_state.hpp"

namespace fi::fuzz {

class InputBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  std::int16_t Int16() {
    const auto lo = static_cast<std::uint16_t>(Byte());
    const auto hi = static_cast<std::uint16_t>(Byte());
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }

  // Menus offer a handful of items, so most values fall in -1..11 where the
  // digits of a condition can hit them or just miss; a set top bit of the
  // first byte gives any 16-bit value instead.
  script::Selection TakeSelection() {
    script::Selection selection{};
    for (auto& value : selection) {
      const std::uint8_t first = Byte();
      if (first & 0x80) {
        value = Int16();
      } else {
        value = static_cast<std::int16_t>(first % 13 - 1);
      }
    }
    return selection;
  }

  [[nodiscard]] std::string_view Rest() const {
    return {reinterpret_cast<const char*>(data_ + pos_), size_ - pos_};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// libFuzzer reports an abort as a crash with its input saved.
inline void Require(bool invariant) {
  if (!invariant) std::abort();
}

}  // namespace fi::fuzz
