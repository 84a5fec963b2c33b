#include "dos/names.hpp"

#include <algorithm>
#include <array>

#include "dos/upper_case.hpp"

namespace fi::dos {

namespace {

// Characters a DOS directory entry may hold besides letters, digits and
// everything above 7Fh; blanks, the separators and the wildcards are not.
constexpr std::string_view kAllowedPunctuation = "!#$%&'()-@^_`{}~";

bool AllNameChars(std::string_view s) { return std::all_of(s.begin(), s.end(), IsNameChar); }

}  // namespace

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x80) return u != 0xFF;  // FFh is the blank of the country table
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return kAllowedPunctuation.find(c) != std::string_view::npos;
}

std::optional<std::string> CanonicalDosName(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return std::nullopt;
  const auto dot = component.find('.');
  const auto base = component.substr(0, dot);
  const auto ext = dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
  if (base.empty() || !AllNameChars(base) || !AllNameChars(ext)) return std::nullopt;
  std::string out(base.substr(0, 8));
  if (!ext.empty()) {
    out += '.';
    out += ext.substr(0, 3);
  }
  return out;
}

bool IsValid83(std::string_view name) {
  const auto canonical = CanonicalDosName(name);
  // A trailing dot ("README.") is accepted by DOS as the name without one,
  // but no directory entry is spelled that way.
  return canonical && *canonical == name;
}

bool IsDeviceName(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kDevices = {
      "CON", "PRN", "AUX", "NUL", "CLOCK$", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  const std::string stem = UpCase(name.substr(0, name.find('.')));
  return std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end();
}

}  // namespace fi::dos
