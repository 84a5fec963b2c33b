/*
 * Checks ParseKeyScript alone, without a backend: valid scripts must give exactly the listed keys,
 * faulty ones a message, a position and no keys.
 */
#include "console/key_script.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace fi::console;

namespace {

TEST(KeyScript, ParsesCharactersAndNamedKeys) {
  struct Case {
    const char* script;
    std::vector<Key> keys;
  };
  // Arrow and function keys are given as numbers, not by the constants the parser uses, so a wrong
  // constant would fail here. In "<lt>x>" the last > is a plain character, because it closes no
  // name.
  const Case cases[] = {
      {"", {}},
      {"jA", {CharKey('j'), CharKey('A')}},
      // UTF-8 in the script, the code page 437 byte to the program.
      {"äÖß■", {CharKey(0x84), CharKey(0x99), CharKey(0xE1), CharKey(0xFE)}},
      {"<Enter><Esc><Tab><Bksp><Space>",
       {CharKey(0x0D, kScanEnter), CharKey(0x1B, kScanEsc), CharKey(0x09, kScanTab), CharKey(0x08, kScanBksp),
        CharKey(' ', kScanSpace)}},
      {"<Up><Down><Left><Right><Home><End><Del>",
       {ExtendedKey(0x48), ExtendedKey(0x50), ExtendedKey(0x4B), ExtendedKey(0x4D), ExtendedKey(0x47),
        ExtendedKey(0x4F), ExtendedKey(0x53)}},
      {"<F1><F2><F9><F10>", {ExtendedKey(0x3B), ExtendedKey(0x3C), ExtendedKey(0x43), ExtendedKey(0x44)}},
      {"<Ctrl-C>", {CtrlBreakKey()}},
      {"<lt>x>", {CharKey('<'), CharKey('x'), CharKey('>')}},
      {"<enter><F10>", {CharKey(0x0D, kScanEnter), ExtendedKey(0x44)}},
      // Line breaks only lay out a key file.
      {"a\r\n<Enter>\nb\n", {CharKey('a'), CharKey(0x0D, kScanEnter), CharKey('b')}},
      {"C:\\SPIELE ",
       {CharKey('C'), CharKey(':'), CharKey('\\'), CharKey('S'), CharKey('P'), CharKey('I'), CharKey('E'),
        CharKey('L'), CharKey('E'), CharKey(' ')}},
  };
  for (const auto& c : cases) {
    const KeyScript script = ParseKeyScript(c.script);
    EXPECT_TRUE(script.ok()) << c.script << ": " << script.error;
    EXPECT_EQ(script.keys, c.keys) << c.script;
  }
}

TEST(KeyScript, ReportsErrorsWithTheirPosition) {
  struct Case {
    const char* script;
    std::size_t position;
    const char* words;  // part of the message
  };
  // Positions count characters, not bytes: ä is two bytes, yet the bad byte after it is character
  // 2. For "x<<Enter>" the first < is reported, at 2, not the one that opens the valid name.
  const Case cases[] = {
      {"ab<Foo>", 3, "unknown key <Foo>"}, {"<Enter", 1, "unclosed"},
      {"x<<Enter>", 2, "unclosed"},        {"<>", 1, "unknown key <>"},
      {"<F11>", 1, "unknown key <F11>"},   {"<Enter>€", 8, "not in code page 437"},
      {"ä\xff", 2, "malformed UTF-8"},
  };
  for (const auto& c : cases) {
    const KeyScript script = ParseKeyScript(c.script);
    EXPECT_FALSE(script.ok()) << c.script;
    EXPECT_EQ(script.position, c.position) << c.script;
    EXPECT_NE(script.error.find(c.words), std::string::npos) << c.script << ": " << script.error;
    // Keys before the error are not kept either: in "ab<Foo>" a and b were already parsed.
    EXPECT_TRUE(script.keys.empty());
  }
}

}  // namespace
