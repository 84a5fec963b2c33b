/*
 * Puts a member's ZIP method number and flag bits into words: StoredMethodName gives the short
 * name from pack::MethodName, MethodParameters a description of the settings. Both switch on the
 * same numbers and fall back to a general text for others; the flags matter to method 6 alone.
 */
#include "tools/method_names.hpp"

#include "pack/encode.hpp"

namespace fi::tools {

std::string StoredMethodName(std::uint16_t method, std::uint16_t flags) {
  using pack::Method;
  Method m = Method::kStore;
  switch (method) {
    case 0:
      m = Method::kStore;
      break;
    case 1:
      m = Method::kShrink;
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      // Relies on the four reduce enumerators following each other: method 4 is kReduce1 + 2, the
      // third of them.
      m = static_cast<Method>(static_cast<int>(Method::kReduce1) + method - 2);
      break;
    case 6: {
      // Bit 1: the 8 KB window; bit 2: a third tree, for the literals.
      static constexpr Method kImplodes[] = {Method::kImplode4k, Method::kImplode8k, Method::kImplode4kLit,
                                             Method::kImplode8kLit};
      // Bits 1 and 2 together form the index, so the table order matters: flags 4 give index 2,
      // the 4 KB window with literal tree.
      m = kImplodes[(flags >> 1) & 3];
      break;
    }
    default:
      return "method " + std::to_string(method);
  }
  return std::string(pack::MethodName(m));
}

// For the reduce methods the factor is the method less 1, so method 3 has factor 2 and reaches 1
// << 10 = 1024 bytes back.
std::string MethodParameters(std::uint16_t method, std::uint16_t flags) {
  switch (method) {
    case 0:
      return "stored as it is";
    case 1:
      return "LZW with codes of 9 to 13 bits and partial clearing";
    case 2:
    case 3:
    case 4:
    case 5:
      // Factor f leaves f bits of the length byte to the distance: 8 + f in all.
      return "follower sets, compression factor " + std::to_string(method - 1) + ": repeats up to " +
             std::to_string(1 << (8 + method - 1)) + " bytes back";
    case 6: {
      const bool big = (flags & 2) != 0;
      const bool literals = (flags & 4) != 0;
      return std::string(big ? "8 KB" : "4 KB") + " window, " +
             (literals ? "literal tree, matches from 3 bytes" : "no literal tree, matches from 2 bytes");
    }
    default:
      return "a method the installer does not read";
  }
}

}  // namespace fi::tools
