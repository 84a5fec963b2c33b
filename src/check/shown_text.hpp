#pragma once
// Control bytes in the texts the installer shows: two act (the bell, the
// step back), the others show as the code page's pictures.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fi::check {

// The first control byte of a line, LF aside (reported on its own), and TAB
// where it is ordinary text.
std::optional<std::size_t> FirstControlByte(std::string_view line, bool tabIsText = false);

// What the installer's text output makes of a control byte in a text it
// shows (CR and LF never stand in a line).
std::string ShownControlText(unsigned char c);

}  // namespace fi::check
