#include "dos/upper_case.hpp"

#include <array>
#include <cstdint>

namespace fi::dos {

namespace {

// The country table's capitals for the lower-case letters above 7Fh that
// have one in code page 437 (ü é â ä à å ç ê ë è ï î ì æ ñ ö ò û ù ÿ á í ó ú);
// DOS folds the accented vowels without a capital of their own to the plain
// letter, as its upper-case table for code page 437 does.
constexpr std::array<std::uint8_t, 128> MakeUpperTable() {
  std::array<std::uint8_t, 128> t{};
  for (int i = 0; i < 128; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x80 + i);
  auto set = [&t](int from, int to) {
    t[static_cast<std::size_t>(from - 0x80)] = static_cast<std::uint8_t>(to);
  };
  set(0x81, 0x9A);  // ü
  set(0x82, 0x90);  // é
  set(0x83, 'A');   // â
  set(0x84, 0x8E);  // ä
  set(0x85, 'A');   // à
  set(0x86, 0x8F);  // å
  set(0x87, 0x80);  // ç
  set(0x88, 'E');   // ê
  set(0x89, 'E');   // ë
  set(0x8A, 'E');   // è
  set(0x8B, 'I');   // ï
  set(0x8C, 'I');   // î
  set(0x8D, 'I');   // ì
  set(0x91, 0x92);  // æ
  set(0x93, 'O');   // ô
  set(0x94, 0x99);  // ö
  set(0x95, 'O');   // ò
  set(0x96, 'U');   // û
  set(0x97, 'U');   // ù
  set(0x98, 'Y');   // ÿ
  set(0xA0, 'A');   // á
  set(0xA1, 'I');   // í
  set(0xA2, 'O');   // ó
  set(0xA3, 'U');   // ú
  set(0xA4, 0xA5);  // ñ
  return t;
}
constexpr auto kUpperHigh = MakeUpperTable();

}  // namespace

std::string UpCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpCase(c);
  return out;
}

char UpperDosChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x80) return static_cast<char>(kUpperHigh[u - 0x80]);
  return UpCase(c);
}

std::string UpperDos(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperDosChar(c);
  return out;
}

}  // namespace fi::dos
