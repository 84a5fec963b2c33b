#include "unpack_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Methods 2 to 5 from the first byte.
  return fi::fuzz::CompareOneMember(data, size, size > 0 ? data[0] % 4 + 2u : 2u, 0);
}
