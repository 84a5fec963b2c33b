/*
 * Converts whole strings between UTF-8 and code page 437 by way of single code points, using the
 * header's decoder and glyph table.
 */
#include "dos/cp437.hpp"

namespace fi::cp437 {

std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00C4 gives C0h | 3 = C3h and 80h | 4 = 84h.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = NextCodePoint(utf8, i);
    const int b = FromCodePoint(cp);
    // A malformed sequence also ends here as '?', one per byte skipped, so the loop still moves
    // on.
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string ToUtf8(std::string_view bytes) {
  std::string out;
  // The cast keeps bytes from 80h up from becoming negative indexes where char is signed.
  for (char c : bytes) out += EncodeUtf8(kGlyphs[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace fi::cp437
