/*
 * Sends the whole input through CompareOneMember as method 1 without flags.
 */
#include "unpack_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fi::fuzz::CompareOneMember(data, size, 1, 0);
}
