#pragma once
// The text rules of the path dialog, the summary and the directory search:
// which paths are accepted, which characters the editor takes, how long
// paths are shortened for display, and how the editor's view follows the
// cursor.
#include <cstddef>
#include <string>
#include <string_view>

namespace fi::dialogs {

inline constexpr std::size_t kPathMax = 255;

// An absolute DOS path of 8.3 names: "\" alone, or "\" and components that
// are neither empty nor longer than 12 characters, with at most one dot, at
// most 8 characters before it and at most 3 after it; no trailing "\".
// Only the form is tested: the characters of a proposed path are DOS's.
bool PathTextIsValid(std::string_view path);

// What the path editor takes, after a-z became upper case (dos::UpCase):
// - . 0-9 A-Z \ _.
bool IsPathCharacter(char c);

// The summary shows a path of more than 44 characters as "\..." and the
// tail of its last 45 characters from their first "\" on.
std::string ShortenForSummary(std::string_view path);

// The directory search window shows the directory it reads (with its
// trailing "\") in one line of the 48-column interior starting at column 2,
// so only 47 characters fit: longer paths become "\..." and a tail that
// starts at a "\", padded or cut to exactly kProgressWidth.
inline constexpr std::size_t kProgressWidth = 47;
std::string SearchProgressLine(std::string_view directory);

// The path editor's view of a path: the text written from the field's first
// cell and the 0-based cell the cursor goes to (it may lie outside the
// field, where the text output ignores it). viewStart is 1-based and moves
// by at most one position per redraw, so after a jump the view catches up
// over the next keys.
struct EditView {
  std::string text;
  int cursorCell = 0;
};
EditView ShowEditViewText(std::string_view path, int cursorPos, int& viewStart);

}  // namespace fi::dialogs
