/*
 * Checks path strings and cuts them to width, working on text alone. Validation parses the whole
 * path first and then tests each component. The display functions return new strings, and the only
 * state carried between calls is the caller's viewStart.
 */
#include "dialogs/path_text.hpp"

#include <algorithm>

#include "dos/paths.hpp"

namespace fi::dialogs {

namespace {

bool ComponentIsValid(std::string_view component) {
  if (component.empty() || component.size() > 12) return false;
  const std::size_t dot = component.find('.');
  if (dot == std::string_view::npos) return component.size() <= 8;
  if (component.find('.', dot + 1) != std::string_view::npos) return false;
  // Either side of the dot may be empty: ".X" has dot 0, and "C." leaves 2 - 1 - 1 = 0 characters
  // after it.
  return dot <= 8 && component.size() - dot - 1 <= 3;
}

}  // namespace

bool PathTextIsValid(std::string_view path) {
  const dos::Path parsed = dos::Path::ParseBackslashes(path);
  // Written as it reads back: no drive, no empty name, no "\" at the end.
  if (parsed.drive || !parsed.absolute || parsed.trailingSeparator || parsed.Text() != path) return false;
  // For "\" alone there are no components, so all_of yields true.
  return std::all_of(parsed.components.begin(), parsed.components.end(), ComponentIsValid);
}

bool IsPathCharacter(char c) {
  return c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '\\' || c == '_';
}

std::string ShortenForSummary(std::string_view path) {
  if (path.size() <= 44) return std::string(path);
  const std::string_view tail = path.substr(path.size() - 45);
  const std::size_t slash = tail.find('\\');
  return "\\..." + std::string(tail.substr(slash == std::string_view::npos ? 0 : slash));
}

std::string SearchProgressLine(std::string_view directory) {
  std::string line;
  if (directory.size() > 44) {
    // The 44 characters that end one before the trailing "\".
    const std::string_view tail = directory.substr(directory.size() - 45, 44);
    const std::size_t slash = tail.find('\\');
    line = "\\..." + std::string(tail.substr(slash == std::string_view::npos ? 0 : slash));
  } else {
    line = directory;
  }
  // Pads short lines; "\..." plus a full 44-character tail makes 48, so the last character is cut.
  line.resize(kProgressWidth, ' ');
  return line;
}

EditView ShowEditViewText(std::string_view path, int cursorPos, int& viewStart) {
  const int length = static_cast<int>(path.size());
  if (length < 45) return {std::string(path) + " ", cursorPos};
  // No move while the cursor is 6 to 45 past viewStart.
  if (cursorPos - viewStart > 45) ++viewStart;
  if (cursorPos - viewStart < 6) viewStart = std::max(viewStart - 1, 1);
  // The path may have shrunk since the last redraw; substr throws if it starts beyond the end.
  const auto from = static_cast<std::size_t>(std::min(viewStart - 1, length));
  return {std::string(path.substr(from, 51)) + " ", cursorPos - viewStart + 1};
}

}  // namespace fi::dialogs
