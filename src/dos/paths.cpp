#include "dos/paths.hpp"

#include <array>

#include "dos/names.hpp"
#include "dos/upper_case.hpp"

namespace fi::dos {
namespace {

// The 11 bytes of a name as an FCB holds it: name blank-padded to 8, extension
// to 3. "." and ".." keep their dots in the name field, as in a directory.
std::array<char, 11> FcbForm(std::string_view name) {
  std::array<char, 11> f{};
  f.fill(' ');
  if (name == "." || name == "..") {
    for (std::size_t i = 0; i < name.size(); ++i) f[i] = '.';
    return f;
  }
  const auto dot = name.find('.');
  const auto base = name.substr(0, dot);
  const auto ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  for (std::size_t i = 0; i < base.size() && i < 8; ++i) f[i] = UpperDosChar(base[i]);
  for (std::size_t i = 0; i < ext.size() && i < 3; ++i) f[8 + i] = UpperDosChar(ext[i]);
  return f;
}

// A pattern part expanded the FCB way: "*" turns the rest of the field into
// "?", whatever follows it in that part is ignored.
void ExpandPatternPart(std::string_view part, char* field, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) field[i] = ' ';
  for (std::size_t i = 0; i < part.size() && i < width; ++i) {
    if (part[i] == '*') {
      for (std::size_t k = i; k < width; ++k) field[k] = '?';
      return;
    }
    field[i] = UpperDosChar(part[i]);
  }
}

}  // namespace

std::optional<SplitPath> SplitDosPath(std::string_view path) {
  SplitPath out;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = UpperDosChar(path[0]);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    out.drive = static_cast<std::uint8_t>(letter - 'A');
    path.remove_prefix(2);
  }
  auto isSep = [](char c) { return c == '\\' || c == '/'; };
  if (!path.empty() && isSep(path.front())) out.absolute = true;
  if (!path.empty() && isSep(path.back())) out.trailingSeparator = true;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && isSep(path[i])) ++i;
    std::size_t j = i;
    while (j < path.size() && !isSep(path[j])) ++j;
    if (j > i) {
      const auto part = path.substr(i, j - i);
      if (part.find('\0') != std::string_view::npos) return std::nullopt;
      out.parts.emplace_back(part);
    }
    i = j;
  }
  // "C:\" names the root itself, not a directory inside it.
  if (out.parts.empty()) out.trailingSeparator = false;
  return out;
}

std::optional<std::vector<std::string>> ResolveParts(std::vector<std::string> base,
                                                     const std::vector<std::string>& parts) {
  for (const auto& part : parts) {
    if (part == ".") continue;
    // DOS has no parent of the root: "C:\.." is path not found, so no
    // path leads above its drive.
    if (part == "..") {
      if (base.empty()) return std::nullopt;
      base.pop_back();
      continue;
    }
    auto name = CanonicalDosName(part);
    if (!name) return std::nullopt;
    base.push_back(std::move(*name));
  }
  return base;
}

bool MatchesFindPattern(std::string_view pattern, std::string_view name) {
  if (pattern.empty() || name.empty()) return false;
  std::array<char, 11> p{};
  if (pattern == "." || pattern == "..") {
    p = FcbForm(pattern);
  } else {
    const auto dot = pattern.find('.');
    ExpandPatternPart(pattern.substr(0, dot), p.data(), 8);
    ExpandPatternPart(dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1),
                      p.data() + 8, 3);
  }
  const auto n = FcbForm(name);
  for (std::size_t i = 0; i < 11; ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

}  // namespace fi::dos
