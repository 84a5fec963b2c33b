#pragma once
// INSTALL.CFG in memory: two header lines and the script lines, found by
// section labels and ended by the terminator line (the single byte F8h).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fi::platform {
class Dos;
}

namespace fi::script {

inline constexpr std::size_t kTitleMax = 80;
inline constexpr std::size_t kDirNameMax = 12;
inline constexpr std::size_t kLineMax = 255;
inline constexpr char kTerminatorByte = '\xF8';

struct Script {
  std::string productTitle;        // ProductTitle
  std::string defaultDirName;      // DefaultDirName
  std::vector<std::string> lines;  // ScriptLines, in file order
};

// Parses the bytes of an INSTALL.CFG (CR ends a line, an LF right after it is
// dropped, Ctrl-Z ends the file).
Script ParseScript(std::string_view bytes);

// LoadScript: reads INSTALL.CFG from the current DOS directory. nullopt when
// it cannot be opened.
std::optional<Script> LoadScript(platform::Dos& dos);

// FindSection: index of the first line equal to the label, compared whole.
std::optional<std::size_t> FindSection(const Script& script, std::string_view label);

// The body lines from the line after `labelIndex` up to the terminator, or to
// the end of the script when the terminator is missing.
std::vector<std::string> SectionBody(const std::vector<std::string>& lines, std::size_t labelIndex);

// SectionTerminator test: exactly the one byte F8h.
inline bool IsSectionTerminator(std::string_view line) {
  return line.size() == 1 && line[0] == kTerminatorByte;
}

}  // namespace fi::script
