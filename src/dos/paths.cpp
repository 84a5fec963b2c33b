/*
 * Takes DOS path texts apart, resolves them, writes them out and matches names against search
 * patterns, without touching a file system. Both parsers go through ParseWith and differ in their
 * separators and in what they refuse. A Path is a plain value: its methods build new ones and
 * leave the original unchanged. Resolved and Folded both walk the components on top of a starting
 * directory, but the first refuses what the second lets pass. Pattern matching stands apart from
 * Path and compares 11-byte padded fields.
 */
#include "dos/paths.hpp"

#include <algorithm>
#include <array>

#include "dos/names.hpp"
#include "dos/text.hpp"
#include "dos/upper_case.hpp"

namespace fi::dos {
namespace {

// The 11 bytes of a name as an FCB holds it: name blank-padded to 8, extension
// to 3. "." and ".." keep their dots in the name field, as in a directory.
std::array<char, 11> FcbForm(std::string_view name) {
  std::array<char, 11> f{};
  f.fill(' ');
  // Has to come before the split at the dot, which would read ".." as an empty name with the
  // extension ".".
  if (name == "." || name == "..") {
    for (std::size_t i = 0; i < name.size(); ++i) f[i] = '.';
    return f;
  }
  const auto dot = name.find('.');
  const auto base = name.substr(0, dot);
  const auto ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  // Characters past the field are dropped without an error, so "LONGFILENAME" compares as
  // "LONGFILE".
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
      // "D*N" in a field of 8 gives "D" and seven "?"; the return is what drops the "N".
      for (std::size_t k = i; k < width; ++k) field[k] = '?';
      return;
    }
    field[i] = UpperDosChar(part[i]);
  }
}

// Both readings: separators are the characters that part components.
Path ParseWith(std::string_view text, std::string_view separators) {
  Path out;
  if (text.size() >= 2 && text[1] == ':' && UpCase(text[0]) >= 'A' && UpCase(text[0]) <= 'Z') {
    // 'C' - 'A' gives 2 for "C:" and "c:" alike.
    out.drive = static_cast<std::uint8_t>(UpCase(text[0]) - 'A');
    text.remove_prefix(2);
  }
  const auto separates = [&](char c) { return separators.find(c) != std::string_view::npos; };
  // Tested after the drive is removed, so "C:\X" counts as from the root and "C:X" does not.
  out.absolute = !text.empty() && separates(text.front());
  for (const auto part : Split(text, separators, Pieces::kNonEmpty)) out.components.emplace_back(part);
  // Without components the only separators are the root's own, as in "\". A component also proves
  // that text is not empty, which back() needs.
  out.trailingSeparator = !out.components.empty() && separates(text.back());
  return out;
}

}  // namespace

std::optional<Path> Path::Parse(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  Path out = ParseWith(text, "\\/");
  // "1:" names no drive, and DOS says so.
  if (!out.drive && text.size() >= 2 && text[1] == ':') return std::nullopt;
  return out;
}

Path Path::ParseBackslashes(std::string_view text) { return ParseWith(text, "\\"); }

Path Path::Root(std::uint8_t drive, std::vector<std::string> components) {
  Path out;
  out.drive = drive;
  out.absolute = true;
  out.components = std::move(components);
  return out;
}

std::string_view Path::Name() const {
  if (trailingSeparator || components.empty()) return {};
  return components.back();
}

Path Path::Directory() const {
  Path out = *this;
  // The same two cases in which Name() is empty: there is nothing to take off, and pop_back()
  // never meets an empty list.
  if (trailingSeparator || components.empty()) return out;
  out.components.pop_back();
  // "A:\X" leaves no component, and absolute alone then says that it is the root.
  out.trailingSeparator = !out.components.empty();
  return out;
}

Path Path::Join(std::string_view name) const {
  Path out = *this;
  out.components.emplace_back(name);
  out.trailingSeparator = false;
  return out;
}

std::optional<Path> Path::Resolved(const std::vector<std::string>& currentDirectory) const {
  Path out = *this;
  out.absolute = true;
  // The current directory is taken as it is given; only the path's own components go through
  // CanonicalDosName below.
  out.components = absolute ? std::vector<std::string>{} : currentDirectory;
  for (const auto& part : components) {
    if (part == ".") continue;
    if (part == "..") {
      // "\GAMES\..\..\ETC" empties the list at the first ".." and is refused at the second.
      if (out.components.empty()) return std::nullopt;
      out.components.pop_back();
      continue;
    }
    // "." and ".." must be dealt with before this call, which refuses both.
    auto name = CanonicalDosName(part);
    if (!name) return std::nullopt;
    out.components.push_back(std::move(*name));
  }
  return out;
}

Path Path::Folded(const std::vector<std::string>& currentDirectory) const {
  Path out = *this;
  out.absolute = true;
  out.components = absolute ? std::vector<std::string>{} : currentDirectory;
  for (const auto& part : components) {
    if (part == ".") continue;
    // A ".." that meets an empty list takes neither branch and simply vanishes.
    if (part != "..") {
      out.components.push_back(part);
    } else if (!out.components.empty()) {
      out.components.pop_back();
    }
  }
  return out;
}

std::string Path::Text() const {
  std::string text;
  if (drive) {
    text += static_cast<char>('A' + *drive);
    text += ':';
  }
  if (absolute) text += '\\';
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) text += '\\';
    text += components[i];
  }
  if (trailingSeparator && !components.empty()) text += '\\';
  return text;
}

bool Path::SameAs(const Path& other) const {
  // trailingSeparator is left out, so "C:\X" and "C:\X\" are the same place here, although ==
  // tells them apart.
  return drive == other.drive && absolute == other.absolute &&
         std::equal(components.begin(), components.end(), other.components.begin(), other.components.end(),
                    [](const std::string& a, const std::string& b) { return UpperDos(a) == UpperDos(b); });
}

bool MatchesFindPattern(std::string_view pattern, std::string_view name) {
  // Without this test an empty name would be eleven blanks, which "*.*" matches.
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
