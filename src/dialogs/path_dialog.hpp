#pragma once
// The installation path dialog: source and target drive and directory in
// four fields visited with TAB, a line editor for the paths, and the checks
// RETURN makes before the dialog lets the user go on.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "script/context.hpp"

namespace fi::dialogs {

inline constexpr int kFieldColumn = 16;
inline constexpr int kPathFieldWidth = 51;

// The four status lines; the "Z" of "~A-Z~" and "~C-Z~" (character 26,
// 1-based) already replaced by the last drive letter.
std::array<std::string, 4> PathStatusTexts(char lastDrive);

// The keys that set the answered source and target (run.answers) from field
// 1, each drive by its letter and each path typed anew into its emptied
// field, and end the input with Return; none when neither is answered.
std::vector<console::Key> PathAnswerKeys(const script::RunState& run);

// Works on run.sourceDrive, .sourcePath, .targetDrive and .targetPath in
// place. Returns only when both paths are valid, the source directory
// exists and the target drive has room; the source drive is then current.
// The first call proposes the target path found by FindParentDirectory.
// An answered run gives the dialog the keys of its answers.
void PathDialog(script::Context& context);

// The form of a path (PathTextIsValid); when it fails, the message with
// prefix + "pfad nicht gültig!" and false.
bool PathIsValid(ui::Screen& screen, const std::string& path, std::string_view prefix);

// Selects the source drive and enters the source path; false (after its
// message) only when DOS says the path is not found.
bool SourcePathExists(script::Context& context);

// Drive letters first, first + 1, ... as three cells each from (x, y); at
// most 12 are drawn.
void ShowDriveRow(console::Console& console, int x, int y, char first, char current, int count);
// 52 white-on-blue cells from (x, y): the last 51 characters of a longer
// path; the cursor rests on the last cell and the colours stay set.
void ShowPathField(console::Console& console, int x, int y, const std::string& path);

// The line editor's state, afresh at every visit to a path field.
struct PathEditor {
  int x = 0, y = 0;
  int cursorPos = 0;  // characters before the cursor
  int viewStart = 1;  // 1-based first character shown
};
void ShowEditView(console::Console& console, PathEditor& editor, const std::string& path);
// Shows the field ready for editing; when interactive, handles lastKey and
// every further key until RETURN or TAB, which it leaves in lastKey.
void EditPathField(script::Context& context, int x, int y, std::string& path, bool interactive,
                   std::uint8_t& lastKey);

}  // namespace fi::dialogs
