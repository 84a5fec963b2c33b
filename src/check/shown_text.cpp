/*
 * Finds the control bytes in a line and words what the DOS screen does with one, for the warnings
 * about shown text.
 */
#include "check/shown_text.hpp"

#include "check/findings.hpp"
#include "console/console.hpp"
#include "dos/cp437.hpp"

namespace fi::check {

std::optional<std::size_t> FirstControlByte(std::string_view line, bool tabIsText) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Without the cast a signed char would make F8h negative, and the terminator byte and umlauts
    // would pass for control codes.
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 && c != '\n' && !(tabIsText && c == '\t')) return i;
  }
  return std::nullopt;
}

std::string ShownControlText(unsigned char c) {
  const std::string byte = "the control byte " + Hex(c) + "h";
  switch (c) {
    case 0x00:
      return byte + " shows as a blank";
    case console::kTextBell:
      return byte + " rings the bell instead of showing a character";
    case console::kTextBackspace:
      return byte + " moves the text back one column instead of showing a character";
    default:
      // The byte itself is the index into the glyph table.
      return byte + " shows as \"" + cp437::EncodeUtf8(cp437::kGlyphs[c]) +
             "\", its picture on the DOS screen";
  }
}

}  // namespace fi::check
