#include "unpack_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fi::fuzz::FuzzOneMember(
      data, size, [](std::uint8_t options, auto& source, auto& sink, auto& memory) {
        return fi::unpack::Explode(static_cast<std::uint16_t>(options & 6), source, sink, memory);
      });
}
