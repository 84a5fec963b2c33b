// Implode with the variant of the first byte, explode, compare: any input must come back byte for byte.
#include <algorithm>
#include <cstdlib>

#include "pack/test_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const fi::pack::EncodedMember member = fi::pack::EncodeMember(
      input, static_cast<fi::pack::Method>(static_cast<int>(fi::pack::Method::kImplode4k) +
                                           (size > 0 ? data[0] % 4 : 0)));
  const auto decoded = fi::pack::testing::DecodeMember(member, static_cast<std::uint32_t>(size));
  if (decoded.status != fi::unpack::Status::kOk ||
      !std::equal(input.begin(), input.end(), decoded.bytes.begin(), decoded.bytes.end())) {
    std::abort();
  }
  return 0;
}
