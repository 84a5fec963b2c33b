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

EncodedMember Imploded(std::span<const std::uint8_t> data, ImplodeOptions options) {
  return {6, ImplodeFlags(options), Implode(data, options)};
}

void KeepSmaller(EncodedMember& best, EncodedMember candidate) {
  if (candidate.data.size() < best.data.size()) best = std::move(candidate);
}

EncodedMember SmallestImplode(std::span<const std::uint8_t> data) {
  EncodedMember best = Imploded(data, {false, false});
  KeepSmaller(best, Imploded(data, {true, false}));
  KeepSmaller(best, Imploded(data, {false, true}));
  KeepSmaller(best, Imploded(data, {true, true}));
  return best;
}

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

EncodedMember EncodeMember(std::span<const std::uint8_t> data, Method method) {
  EncodedMember stored{0, 0, {data.begin(), data.end()}};
  if (data.empty()) return stored;
  switch (method) {
    case Method::kStore:
      return stored;
    case Method::kShrink:
      return {1, 0, Shrink(data)};
    case Method::kReduce1:
    case Method::kReduce2:
    case Method::kReduce3:
    case Method::kReduce4: {
      const int factor = static_cast<int>(method) - static_cast<int>(Method::kReduce1) + 1;
      return {static_cast<std::uint16_t>(1 + factor), 0, Reduce(data, factor)};
    }
    case Method::kImplode:
      return SmallestImplode(data);
    case Method::kImplode4k:
      return Imploded(data, {false, false});
    case Method::kImplode8k:
      return Imploded(data, {true, false});
    case Method::kImplode4kLit:
      return Imploded(data, {false, true});
    case Method::kImplode8kLit:
      return Imploded(data, {true, true});
    case Method::kBest: {
      // Ties go to the earlier, simpler method, and the store wins them all.
      EncodedMember best = std::move(stored);
      KeepSmaller(best, {1, 0, Shrink(data)});
      for (int factor = 1; factor <= 4; ++factor) {
        KeepSmaller(best, {static_cast<std::uint16_t>(1 + factor), 0, Reduce(data, factor)});
      }
      KeepSmaller(best, SmallestImplode(data));
      return best;
    }
  }
  return stored;
}

}  // namespace fi::pack
