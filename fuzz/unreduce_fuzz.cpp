#include "unpack_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fi::fuzz::FuzzOneMember(data, size,
                                 [](std::uint8_t options, auto& source, auto& sink, auto& memory) {
                                   return fi::unpack::Unreduce(options % 4 + 1u, source, sink, memory);
                                 });
}
