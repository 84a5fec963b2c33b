#pragma once
// INSTALL.CFG as authors write it and as DOS reads it. Authors keep the
// script in UTF-8 with the line ends of their editor; the installer reads
// code page 437 with a carriage return ending every line and a Ctrl-Z ending
// the file. The two conversions are exact inverses for every byte that can
// stand inside a line (all but CR, LF and Ctrl-Z): 00h-7Fh are the code
// points of the same value, 80h-FFh the characters the DOS screen shows for
// them, "°" among them as the terminator byte F8h.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fi::check {

// Something the conversion met, with its place in the input: 1-based line,
// and 1-based column counted in characters (UTF-8 sequences as one).
struct TextNote {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string text;
};

struct EncodedScript {
  std::string bytes;  // code page 437, CR LF; only meaningful without errors
  std::vector<TextNote> errors;
};

// UTF-8 with LF, CR LF or CR line ends to code page 437 with CR LF. A byte
// order mark in front is dropped. Errors: bytes that are no UTF-8, characters
// the code page lacks (the screen's pictures of the control codes, such as
// "•" for 07h, included: in a file those bytes are control codes), and
// Ctrl-Z, which would end the file for DOS.
EncodedScript EncodeScript(std::string_view utf8);

struct DecodedScript {
  std::string utf8;  // LF line ends
  // What does not come across as DOS reads it: a line feed without a
  // carriage return (DOS keeps it as a character; here it ends the line) and
  // text after a Ctrl-Z (DOS never reads it; here it is left out).
  std::vector<TextNote> notes;
};

// Code page 437 to UTF-8: each line, ended by CR, CR LF or a lone LF, becomes
// a line ended by LF. Reading stops at the first Ctrl-Z.
DecodedScript DecodeScript(std::string_view cp437);

// Whether bytes read as a script are rather a UTF-8 text: they are valid
// UTF-8 and hold at least one character beyond ASCII. Code page 437 text with
// umlauts or the terminator byte is practically never valid UTF-8.
bool IsUtf8Text(std::string_view bytes);

}  // namespace fi::check
