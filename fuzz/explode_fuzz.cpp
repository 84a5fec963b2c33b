#include "unpack_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The window and tree bits of the general purpose flag from the first byte.
  return fi::fuzz::CompareOneMember(data, size, 6, static_cast<std::uint16_t>(size > 0 ? data[0] & 6 : 0));
}
