#include "unpack/crc32.hpp"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define FI_CRC_FOLDING 1
#endif

namespace fi::unpack {

namespace {

#ifdef FI_CRC_FOLDING

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const std::uint8_t* q) {
  return _mm_loadu_si128(static_cast<const __m128i*>(static_cast<const void*>(q)));
}

// One lane folded over 128 bits onto the next.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i next, __m128i k) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next), lo);
}

// Folding by carry-less multiplication as in Intel's "Fast CRC Computation
// for Generic Polynomials Using PCLMULQDQ": four 128-bit lanes folded over
// 64 bytes per step, then into one lane, then Barrett-reduced to 32 bits.
// The constants are the bit-reflected powers of x modulo the polynomial.
// `crc` is the raw register (inverted by the caller); `size` is at least 64
// and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldCrc(std::uint32_t crc, const std::uint8_t* p,
                                                               std::size_t size) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  __m128i x1 = Load(p);
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
  p += 64;
  size -= 64;
  while (size >= 64) {
    x1 = Fold(x1, Load(p), k1k2);
    x2 = Fold(x2, Load(p + 16), k1k2);
    x3 = Fold(x3, Load(p + 32), k1k2);
    x4 = Fold(x4, Load(p + 48), k1k2);
    p += 64;
    size -= 64;
  }
  x1 = Fold(x1, x2, k3k4);
  x1 = Fold(x1, x3, k3k4);
  x1 = Fold(x1, x4, k3k4);
  while (size >= 16) {
    x1 = Fold(x1, Load(p), k3k4);
    p += 16;
    size -= 16;
  }
  // 128 bits to 64.
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x2b = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
  x2b = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, mask32);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5k0, 0x00), x2b);
  // Barrett reduction to 32 bits.
  x2b = _mm_and_si128(x1, mask32);
  x2b = _mm_clmulepi64_si128(x2b, poly, 0x10);
  x2b = _mm_and_si128(x2b, mask32);
  x2b = _mm_clmulepi64_si128(x2b, poly, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFold() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return supported;
}

#endif

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
#ifdef FI_CRC_FOLDING
  if (size >= 64 && CanFold()) {
    const std::size_t folded = size & ~std::size_t{15};
    crc = ~FoldCrc(~crc, data, folded);
    data += folded;
    size -= folded;
  }
#endif
  if (size == 0) return crc;
  return static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

}  // namespace fi::unpack
