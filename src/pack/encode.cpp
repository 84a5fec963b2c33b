/*
 * Translates coding names to and from Method values, derives the ZIP method number and flags of a
 * single coding, and packs a member held in memory. EncodeMember expands the requested method into
 * its candidates, runs them over the same bytes and keeps the smallest result with its number and
 * flags. EncodeWith picks the encoder by ZIP number, while the window and tree choices of
 * imploding come from the Method value again.
 */
#include "pack/encode.hpp"

#include <array>
#include <utility>

#include "pack/implode.hpp"
#include "pack/reduce.hpp"
#include "pack/shrink.hpp"

namespace fi::pack {

namespace {

constexpr std::array<std::pair<std::string_view, Method>, 12> kNames = {{
    {"store", Method::kStore},
    {"shrink", Method::kShrink},
    {"reduce1", Method::kReduce1},
    {"reduce2", Method::kReduce2},
    {"reduce3", Method::kReduce3},
    {"reduce4", Method::kReduce4},
    {"implode", Method::kImplode},
    {"implode-4k", Method::kImplode4k},
    {"implode-8k", Method::kImplode8k},
    {"implode-4k-lit", Method::kImplode4kLit},
    {"implode-8k-lit", Method::kImplode8kLit},
    {"best", Method::kBest},
}};

}  // namespace

std::optional<Method> ParseMethod(std::string_view name) {
  for (const auto& [text, method] : kNames) {
    if (text == name) return method;
  }
  return std::nullopt;
}

std::string_view MethodName(Method method) {
  for (const auto& [text, m] : kNames) {
    if (m == method) return text;
  }
  return {};
}

std::vector<Method> CandidatesOf(Method method) {
  switch (method) {
    case Method::kImplode:
      return {Method::kImplode4k, Method::kImplode8k, Method::kImplode4kLit, Method::kImplode8kLit};
    case Method::kBest:
      return {Method::kStore,        Method::kShrink,      Method::kReduce1,   Method::kReduce2,
              Method::kReduce3,      Method::kReduce4,     Method::kImplode4k, Method::kImplode8k,
              Method::kImplode4kLit, Method::kImplode8kLit};
    default:
      return {method};
  }
}

// The reduce numbers follow from enumerator order, so kReduce1 to kReduce4 must stay consecutive:
// kReduce3 gives 2 + 4 - 2 = 4. The choosers kImplode and kBest fall to 0 like the store, so
// expand them with CandidatesOf first.
std::uint16_t ZipMethod(Method single) {
  switch (single) {
    case Method::kShrink:
      return 1;
    case Method::kReduce1:
    case Method::kReduce2:
    case Method::kReduce3:
    case Method::kReduce4:
      return static_cast<std::uint16_t>(2 + static_cast<int>(single) - static_cast<int>(Method::kReduce1));
    case Method::kImplode4k:
    case Method::kImplode8k:
    case Method::kImplode4kLit:
    case Method::kImplode8kLit:
      return 6;
    default:
      return 0;
  }
}

namespace {

ImplodeOptions ImplodeOptionsOf(Method single) {
  return {single == Method::kImplode8k || single == Method::kImplode8kLit,
          single == Method::kImplode4kLit || single == Method::kImplode8kLit};
}

}  // namespace

std::uint16_t ZipFlags(Method single) {
  return ZipMethod(single) == 6 ? ImplodeFlags(ImplodeOptionsOf(single)) : 0;
}

// Imploding parses its input twice, first for statistics and then for the tokens.
int PassesOf(Method single) { return ZipMethod(single) == 6 ? 2 : 1; }

void EncodeWith(Method single, Input& in, Output& out) {
  const std::uint16_t zip = ZipMethod(single);
  if (zip == 1) {
    Shrink(in, out);
  } else if (zip >= 2 && zip <= 5) {
    Reduce(in, zip - 1, out);
  } else if (zip == 6) {
    Implode(in, ImplodeOptionsOf(single), out);
  }
}

EncodedMember EncodeMember(std::span<const std::uint8_t> data, Method method) {
  EncodedMember best{0, 0, {data.begin(), data.end()}};
  if (data.empty()) return best;
  bool first = true;
  for (const Method single : CandidatesOf(method)) {
    EncodedMember candidate{ZipMethod(single), ZipFlags(single), {}};
    if (single == Method::kStore) {
      candidate.data.assign(data.begin(), data.end());
    } else {
      SpanInput in(data);
      VectorOutput out;
      EncodeWith(single, in, out);
      candidate.data = std::move(out.Bytes());
    }
    // The first candidate replaces the initial stored copy whatever its size, so a coding asked
    // for by name is kept even when its output is larger than the input. After that only a
    // strictly smaller result wins.
    if (first || candidate.data.size() < best.data.size()) best = std::move(candidate);
    first = false;
  }
  return best;
}

}  // namespace fi::pack
