#pragma once
// The modal message box: centred text lines ("|" separates them) over a bar
// of push-buttons (labels of 8 characters each), chosen with the arrows or
// Tab and confirmed with Return. The box saves and restores everything it
// touches, so it may open over any half-drawn screen, also from inside the
// critical-error handler.
#include <string_view>

#include "ui/screen.hpp"

namespace fi::ui {

inline constexpr int kMaxBoxLines = 10;
inline constexpr std::size_t kMaxBoxLineLength = 70;

// left, top: the 0-based frame corner, or negative to centre on that axis.
// Returns the number (1..b) of the button highlighted when Return was pressed.
int MessageBoxAt(Screen& screen, std::string_view text, std::string_view buttons, int defaultButton, int left,
                 int top, int background);
// Centred, on red.
int MessageBox(Screen& screen, std::string_view text, std::string_view buttons, int defaultButton);
// "Alle Eingaben korrekt?" with JA and NEIN, top frame on the given row.
bool AskAllCorrect(Screen& screen, int top);
// The box with its first button preselected, then the orderly end of the
// run with exit code 1: how every failure the user can only acknowledge
// ends.
[[noreturn]] void EndWithBox(Screen& screen, std::string_view text, std::string_view buttons);
// The malformed-script message, then the orderly end with exit code 1.
[[noreturn]] void AbortBadScript(Screen& screen);
// The cancel question asked on Escape; JA ends the run with exit code 2,
// NEIN returns to the caller.
void ConfirmCancel(Screen& screen);

}  // namespace fi::ui
