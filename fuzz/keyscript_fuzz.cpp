// Key scripts over arbitrary bytes: no crash, an error points inside the
// script, and the keys of a good script, written out again, read back as the
// same keys.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_script.hpp"
#include "dos/cp437.hpp"
#include "input_bytes.hpp"

namespace {

using fi::console::Key;
using fi::fuzz::Require;

struct Name {
  std::string text;
  Key key;
};

// The named keys as the parser itself reads them, so the way back needs no
// second table that could drift from the first.
std::vector<Name> NamedKeys() {
  std::vector<Name> names;
  for (const char* name :
       {"Enter", "Esc", "Tab", "Bksp", "Space", "lt", "Up", "Down", "Left", "Right", "Home", "End",
        "Del",   "F1",  "F2",  "F3",   "F4",    "F5", "F6", "F7",   "F8",   "F9",    "F10",  "Ctrl-C"}) {
    const std::string text = "<" + std::string(name) + ">";
    const auto parsed = fi::console::ParseKeyScript(text);
    Require(parsed.ok() && parsed.keys.size() == 1);
    names.push_back({text, parsed.keys[0]});
  }
  return names;
}

std::string Written(const std::vector<Key>& keys, const std::vector<Name>& names) {
  std::string out;
  for (const Key& key : keys) {
    bool named = false;
    for (const auto& name : names) {
      if (name.key == key) {
        out += name.text;
        named = true;
        break;
      }
    }
    if (named) continue;
    // A plain character has no scan code; line breaks are layout and never
    // become keys, "<" only comes as <lt>.
    Require(key.scan == 0 && !key.ctrlBreak && key.character != '\r' && key.character != '\n' &&
            key.character != '<');
    out += key.character < 0x80 ? std::string(1, static_cast<char>(key.character))
                                : fi::cp437::EncodeUtf8(fi::cp437::kGlyphs[key.character]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Name> names = NamedKeys();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = fi::console::ParseKeyScript(text);
  if (!parsed.ok()) {
    Require(parsed.position >= 1 && parsed.position <= size);
    return 0;
  }
  Require(parsed.keys.size() <= size);
  const auto again = fi::console::ParseKeyScript(Written(parsed.keys, names));
  Require(again.ok() && again.keys == parsed.keys);
  return 0;
}
