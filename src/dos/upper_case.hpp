#pragma once
// The two upper-case rules of DOS programs. UpCase is Pascal's: the letters
// a to z only, as the installer's own code compares and spells names.
// UpperDos is DOS's country table for code page 437, which DOS applies to
// every name it stores or looks up: also the accented letters, the ones
// without a capital of their own folded to the plain letter.
#include <string>
#include <string_view>

namespace fi::dos {

constexpr char UpCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string UpCase(std::string_view text);

char UpperDosChar(char c);
std::string UpperDos(std::string_view text);

}  // namespace fi::dos
