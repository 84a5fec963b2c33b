#pragma once
// The bodies of the six hardware menus (GR: SND: KEY: JOY: MOUSE: XMEM:):
// a title line, then entries of a name line and help lines, each closed by
// a "~" line, up to the terminator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/script.hpp"

namespace fi::script {

inline constexpr std::size_t kMenuLineMax = 80;
inline constexpr std::size_t kMaxMenuLines = 256;
inline constexpr std::size_t kMaxMenuEntries = 15;
inline constexpr std::size_t kMenuLinesKept = 32767;
// What the menu screen shows of an entry: its bar holds a blank and the
// first 65 characters of the name; its help window, from row 2 down to row
// 23 above the status line, the name line, 18 help lines and the "~".
inline constexpr std::size_t kBarNameMax = 65;
// The titles on the frames, with a blank on either side, cut at the right
// corner: the menu window's edge (columns 6 to 73) shows 67 characters of the
// menu title, the help window's (columns 5 to 74) 69 of the entry name.
inline constexpr std::size_t kMenuTitleMax = 67;
inline constexpr std::size_t kHelpTitleMax = 69;
// A help line is written at the second of the help window's 70 interior
// columns: 69 characters fit, and the text output wraps the rest onto the
// next row, where the next help line is then written over it.
inline constexpr std::size_t kHelpLineMax = 69;
// The summary's interior has 68 columns; a name behind its 14-character
// label at column 2 has room for 53 before it would run into the next row.
inline constexpr std::size_t kSummaryNameMax = 53;
inline constexpr int kEntryLinesShown = 20;

enum class MenuStatus { kOk, kMissing, kMalformed };

// A menu section as read from the script: its title and its body lines, cut
// to 80 characters. kMalformed when the script ends before the title or
// the terminator, or when the body has more lines or entries than the
// menu's tables hold.
struct MenuSection {
  enum class Fault {
    kNone,
    kNoTitle,         // the label is the script's last line
    kNoTerminator,    // the body runs to the end of the script
    kTooManyLines,    // more than kMaxMenuLines body lines
    kTooManyEntries,  // more than kMaxMenuEntries entries
  };
  MenuStatus status = MenuStatus::kOk;
  Fault fault = Fault::kNone;
  std::size_t labelIndex = 0;
  std::string title;
  // The body lines, also more than the menu holds, so that a checker can
  // point at each; beyond the 32,767 that 16-bit entry starts can number,
  // lines are only counted.
  std::vector<std::string> lines;
  // The body lines up to the terminator, counted whether kept or not.
  std::size_t bodyLines = 0;
  // EntryStart: the first body line of every entry, then the number of body
  // lines. Empty for an empty body.
  std::vector<std::int16_t> entryStart;

  [[nodiscard]] int EntryCount() const {
    return entryStart.empty() ? 0 : static_cast<int>(entryStart.size()) - 1;
  }
  // The script line index of body line k.
  [[nodiscard]] std::size_t LineIndex(std::size_t k) const { return labelIndex + 2 + k; }
};

// Entry 0 begins at line 0; a "~" line that is not the last line starts the
// next entry on the line after it. So a trailing "~" adds no empty entry, and
// two "~" in a row make an entry named "~".
std::vector<std::int16_t> EntryStarts(const std::vector<std::string>& lines);

MenuSection ReadMenuSection(const Script& script, std::string_view label);

}  // namespace fi::script
