/*
 * Converts scripts between UTF-8, as an author edits them, and code page 437 with CR LF, as DOS
 * reads them, and tells which of the two a file is. Both conversions go through the text once,
 * keeping a 1-based line and column for their notes, and carry on after a problem so that one run
 * reports them all. The character mapping itself comes from the cp437 functions and the kGlyphs
 * table.
 */
#include "check/script_encoding.hpp"

#include <cstdio>

#include "dos/cp437.hpp"

namespace fi::check {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr char32_t kByteOrderMark = 0xFEFF;

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::string CodePointName(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// The control code whose screen picture the character is, or -1.
int PictureOfControl(char32_t cp) {
  // Finds "♥" (U+2665) at 3, for example, so the message can name control code 03h. Code 0 is left
  // out, and 7Fh is tested apart because it lies outside this run.
  for (int b = 0; b < 0x20; ++b) {
    if (b != 0 && cp437::kGlyphs[static_cast<std::size_t>(b)] == cp) return b;
  }
  return cp == cp437::kGlyphs[0x7F] ? 0x7F : -1;
}

}  // namespace

// Takes CR, LF or CR LF as one line end and writes CR LF. A character with an error is left out of
// the bytes but still counted in the column, so places refer to the UTF-8 text; the bytes are
// complete only if errors is empty.
EncodedScript EncodeScript(std::string_view utf8) {
  EncodedScript out;
  out.bytes.reserve(utf8.size() + utf8.size() / 16);
  std::size_t line = 1;
  std::size_t column = 1;
  std::size_t i = 0;
  auto error = [&](std::string text) { out.errors.push_back({line, column, std::move(text)}); };
  while (i < utf8.size()) {
    const std::size_t start = i;
    const char32_t cp = cp437::NextCodePoint(utf8, i);
    if (cp == U'\r' || cp == U'\n') {
      if (cp == U'\r' && i < utf8.size() && utf8[i] == '\n') ++i;
      out.bytes += "\r\n";
      ++line;
      column = 1;
      continue;
    }
    // Skipped before the column moves on, so the first real character stays at column 1. A mark
    // further in is treated like any other character.
    if (cp == kByteOrderMark && start == 0) continue;
    const int byte = cp == cp437::kNotUtf8 ? -1 : cp437::FromCodePoint(cp);
    if (cp == cp437::kNotUtf8) {
      error("the byte " + Hex(static_cast<unsigned char>(utf8[start])) +
            "h is not UTF-8 (is the file code page 437 already?)");
    } else if (byte == kCtrlZ) {
      error("a Ctrl-Z (1Ah) ends the file for DOS; nothing after it would be read");
    } else if (byte < 0) {
      const int control = PictureOfControl(cp);
      const std::string name = "\"" + cp437::EncodeUtf8(cp) + "\" (" + CodePointName(cp) + ")";
      error(control >= 0 ? name + " is what the screen shows for the control code " + Hex(control) +
                               "h, which is no character in a text file"
                         : name + " has no code page 437 form");
    } else {
      out.bytes += static_cast<char>(byte);
    }
    ++column;
  }
  return out;
}

// Stops at the first Ctrl-Z, as DOS does, and ends lines with LF alone.
DecodedScript DecodeScript(std::string_view cp437) {
  DecodedScript out;
  out.utf8.reserve(cp437.size() + cp437.size() / 4);
  std::size_t line = 1;
  std::size_t column = 1;
  // A file with LF line ends has one on every line: one note says it.
  std::size_t strayLineFeeds = 0;
  TextNote firstStray;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const char c = cp437[i];
    if (c == kCtrlZ) {
      const std::string_view rest = cp437.substr(i + 1);
      if (rest.find_first_not_of("\r\n\x1A") != std::string_view::npos) {
        out.notes.push_back(
            {line, column,
             "the " + std::to_string(rest.size()) +
                 " bytes after the Ctrl-Z (1Ah) here are never read by DOS; they are left out"});
      }
      break;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\n') {
        if (strayLineFeeds++ == 0) firstStray = {line, column, {}};
      } else if (i + 1 < cp437.size() && cp437[i + 1] == '\n') {
        ++i;
      }
      out.utf8 += '\n';
      ++line;
      column = 1;
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    // Bytes below 80h, control codes included, stay as they are and do not become their screen
    // pictures.
    out.utf8 += b < 0x80 ? std::string(1, c) : cp437::EncodeUtf8(cp437::kGlyphs[b]);
    ++column;
  }
  if (strayLineFeeds != 0) {
    firstStray.text = std::to_string(strayLineFeeds) + (strayLineFeeds == 1 ? " line feed" : " line feeds") +
                      " without a carriage return before it, which DOS keeps as a character of the line, "
                      "taken as a line end, the first here";
    // Goes in front of a Ctrl-Z note, which ended the loop and so lies later in the file.
    out.notes.insert(out.notes.begin(), firstStray);
  }
  return out;
}

// False for plain ASCII and empty text, which are the same in both encodings and need no
// conversion. One malformed sequence also makes it false: "ä" in code page 437 is 84h, which
// cannot start a UTF-8 character.
bool IsUtf8Text(std::string_view bytes) {
  bool beyondAscii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    // Must be read before NextCodePoint moves i.
    const bool ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (cp437::NextCodePoint(bytes, i) == cp437::kNotUtf8) return false;
    beyondAscii = beyondAscii || !ascii;
  }
  return beyondAscii;
}

}  // namespace fi::check
