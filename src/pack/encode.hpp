#pragma once
// Choosing and running the encoder for one member.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pack/streams.hpp"

namespace fi::pack {

enum class Method {
  kStore,
  kShrink,
  kReduce1,
  kReduce2,
  kReduce3,
  kReduce4,
  kImplode,  // the smallest of the four variants below
  kImplode4k,
  kImplode8k,
  kImplode4kLit,
  kImplode8kLit,
  kBest,  // the smallest of everything, stored when nothing is smaller
};

std::optional<Method> ParseMethod(std::string_view name);
std::string_view MethodName(Method method);

// What goes into the local header for the member's data.
struct EncodedMember {
  std::uint16_t method = 0;  // the ZIP compression method, 0 to 6
  std::uint16_t flags = 0;   // general purpose bits 1 and 2 for imploding
  std::vector<std::uint8_t> data;
};

// The single codings a method stands for, in the order that breaks ties
// between equal sizes (the earlier, simpler one wins): kImplode is its four
// variants, kBest the store and every other coding; the rest stand for
// themselves.
std::vector<Method> CandidatesOf(Method method);

// ZIP method and flags of a single coding.
std::uint16_t ZipMethod(Method single);
std::uint16_t ZipFlags(Method single);
// How many times a single coding reads its input.
int PassesOf(Method single);

// Codes a non-empty input with a single coding other than the store.
void EncodeWith(Method single, Input& in, Output& out);

// An empty file is always stored: every decoder but the store writes at
// least one byte before it compares the output with the size.
EncodedMember EncodeMember(std::span<const std::uint8_t> data, Method method);

}  // namespace fi::pack
