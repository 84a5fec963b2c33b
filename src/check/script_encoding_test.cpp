/*
 * Pins the conversions between UTF-8 and code page 437 from both sides. A round trip over the
 * whole range of line bytes shows that nothing is lost, and tables of short texts fix the line
 * ends, the notes and the errors with their places. The last test covers telling the two encodings
 * apart. Expected bytes are written as hex escapes, expected characters mostly as UTF-8 literals.
 */
#include "check/script_encoding.hpp"

#include <gtest/gtest.h>

namespace fi::check {
namespace {

// Every byte that can stand inside a line: all but CR, LF and Ctrl-Z.
std::string EveryLineByte() {
  std::string bytes;
  // The counter is an int: an unsigned char would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != '\n' && b != 0x1A) bytes += static_cast<char>(b);
  }
  return bytes;
}

TEST(ScriptEncodingTest, EveryCodePage437CharacterGoesThereAndBack) {
  const std::string line = EveryLineByte();
  // Two copies with CR LF between them test the line end along with the bytes; the second has
  // none, so a line end added at the end of the text would show.
  const DecodedScript decoded = DecodeScript(line + "\r\n" + line);
  EXPECT_TRUE(decoded.notes.empty());
  const EncodedScript encoded = EncodeScript(decoded.utf8);
  // Stops here on an error, since the bytes mean something only without errors.
  ASSERT_TRUE(encoded.errors.empty()) << encoded.errors.front().text;
  EXPECT_EQ(encoded.bytes, line + "\r\n" + line);

  // The other way round, from the UTF-8 side.
  EXPECT_EQ(DecodeScript(encoded.bytes).utf8, decoded.utf8);

  // A few that authors meet: the terminator, umlauts, the code page's last
  // byte, and ASCII control codes as themselves.
  const std::pair<const char*, std::string> pairs[] = {{"°", "\xF8"},
                                                       {"äöüÄÖÜß", "\x84\x94\x81\x8E\x99\x9A\xE1"},
                                                       {"\u00A0", "\xFF"},
                                                       {"■", "\xFE"},
                                                       {"\x7F", "\x7F"}};
  for (const auto& [utf8, bytes] : pairs) {
    EXPECT_EQ(EncodeScript(utf8).bytes, bytes) << utf8;
    EXPECT_EQ(DecodeScript(bytes).utf8, utf8) << utf8;
  }
  // The length is given because a string built from the bare literal would end at the NUL.
  EXPECT_EQ(EncodeScript(std::string("\0\t", 2)).bytes, std::string("\0\t", 2));
}

TEST(ScriptEncodingTest, LineEnds) {
  struct Case {
    std::string utf8;
    std::string bytes;
  };
  const Case encodes[] = {
      {"a\nb\n", "a\r\nb\r\n"}, {"a\r\nb", "a\r\nb"},       {"a\rb\r", "a\r\nb\r\n"},
      {"\n\n", "\r\n\r\n"},     {"\xEF\xBB\xBFGR:", "GR:"}, {"", ""},
  };
  for (const Case& c : encodes) {
    const EncodedScript encoded = EncodeScript(c.utf8);
    EXPECT_TRUE(encoded.errors.empty()) << c.utf8;
    EXPECT_EQ(encoded.bytes, c.bytes) << c.utf8;
  }
  // Here the bytes are the input and utf8 the expected result. The last case has a bare line end
  // after the Ctrl-Z, which must bring no note.
  const Case decodes[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\nb", "a\rb"},
      {"a\n", "a\r\n\x1A"},  // the DOS end-of-file mark
      {"a\nb", "a\r\nb\x1A\r\n"},
  };
  for (const Case& c : decodes) {
    const DecodedScript decoded = DecodeScript(c.bytes);
    EXPECT_TRUE(decoded.notes.empty()) << c.utf8;
    EXPECT_EQ(decoded.utf8, c.utf8) << c.utf8;
  }
}

TEST(ScriptEncodingTest, DecodingSaysWhatDosWouldReadOtherwise) {
  // LF alone: one note for the file, at the first.
  DecodedScript decoded = DecodeScript("GR:\r\nab\ncd\nef");
  EXPECT_EQ(decoded.utf8, "GR:\nab\ncd\nef");
  ASSERT_EQ(decoded.notes.size(), 1u);
  EXPECT_EQ(decoded.notes[0].line, 2u);
  EXPECT_EQ(decoded.notes[0].column, 3u);
  EXPECT_NE(decoded.notes[0].text.find("2 line feeds"), std::string::npos) << decoded.notes[0].text;

  // The literal is split because E is a hex digit and would be read as part of the escape 1Ah. The
  // second piece makes up the 6 bytes the note counts: four characters, CR and LF.
  decoded = DecodeScript(
      "a\r\nb\x1A"
      "END:\r\n");
  EXPECT_EQ(decoded.utf8, "a\nb");
  ASSERT_EQ(decoded.notes.size(), 1u);
  EXPECT_EQ(decoded.notes[0].line, 2u);
  EXPECT_EQ(decoded.notes[0].column, 2u);
  EXPECT_NE(decoded.notes[0].text.find("the 6 bytes after the Ctrl-Z"), std::string::npos);
}

TEST(ScriptEncodingTest, EncodingErrorsNameLineAndColumn) {
  struct Case {
    std::string utf8;
    std::size_t line, column;
    const char* text;
  };
  // Columns count characters: "Preis 5 " has eight, so the euro sign is at 9, and the arrow after
  // "x" is at 2 although it takes three bytes.
  const Case cases[] = {
      {"GR:\nPreis 5 €\n", 2, 9, "\"€\" (U+20AC) has no code page 437 form"},
      {"• Punkt", 1, 1, "the control code 07h"},
      {"x→y", 1, 2, "the control code 1Ah"},
      {"ab\x1A", 1, 3, "Ctrl-Z"},
      {"Gr\x81\xE1"
       "e",
       1, 3, "the byte 81h is not UTF-8"},
      {"\xC3", 1, 1, "the byte C3h is not UTF-8"},
      {"\xC0\xB0", 1, 1, "the byte C0h is not UTF-8"},      // an overlong "0"
      {"\xED\xA0\x80", 1, 1, "the byte EDh is not UTF-8"},  // a surrogate
  };
  for (const Case& c : cases) {
    const EncodedScript encoded = EncodeScript(c.utf8);
    ASSERT_FALSE(encoded.errors.empty()) << c.text;
    EXPECT_EQ(encoded.errors[0].line, c.line) << c.text;
    EXPECT_EQ(encoded.errors[0].column, c.column) << c.text;
    EXPECT_NE(encoded.errors[0].text.find(c.text), std::string::npos) << encoded.errors[0].text;
  }
  // Every error is reported, not only the first.
  EXPECT_EQ(EncodeScript("€\n€€\n").errors.size(), 3u);
}

TEST(ScriptEncodingTest, Utf8TextIsToldFromCodePage437) {
  EXPECT_TRUE(IsUtf8Text("Grafikkarte w\xC3\xA4hlen\r\n\xC2\xB0\r\n"));
  // 84h can only continue a UTF-8 sequence and here follows a plain "w"; F8h occurs in no valid
  // UTF-8.
  EXPECT_FALSE(IsUtf8Text("Grafikkarte w\x84hlen\r\n\xF8\r\n"));
  EXPECT_FALSE(IsUtf8Text("plain ASCII\r\n"));
  EXPECT_FALSE(IsUtf8Text("w\xC3\xA4hlen \x84"));  // one stray byte and it is no UTF-8
}

}  // namespace
}  // namespace fi::check
