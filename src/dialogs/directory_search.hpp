#pragma once
// The search of a drive for the common parent directory VALDORIN, under
// which the installer proposes the game's own directory.
#include <cstdint>
#include <string>
#include <vector>

namespace fi::host {
class Dos;
}
namespace fi::ui {
class Screen;
}

namespace fi::dialogs {

struct DirectoryEntry {
  std::int32_t parent = -1;  // -1: a directory of the root
  std::string name;
};

// A pattern (drive, colon, directory path, "\*.*") that would not fit in a
// 255-character string is not searched: cut short it would list some other
// directory, or the files of one.
inline constexpr std::size_t kPatternMax = 255;

// The directory tree in the order the search finds it. The table grows as
// needed: a disk with more than the 4,096 directories DOS's table had room
// for is read whole, so a VALDORIN late in the tree is still found.
class DirectoryTable {
 public:
  std::vector<DirectoryEntry> entries;
  // Lowest index named exactly VALDORIN, or -1.
  [[nodiscard]] std::int32_t FindParentIndex() const;
  // "\A\B\NAME" of an entry, from the entry up to the root.
  [[nodiscard]] std::string FullPath(std::int32_t index) const;
};

// Appends the subdirectories of entry k (the parent's pattern is q) and,
// depth first, of theirs. Writes every directory it reads as the progress
// line of the search window (the current text window).
void ScanSubdirectories(host::Dos& dos, ui::Screen& screen, DirectoryTable& table, const std::string& q,
                        std::int32_t k);

// FindParentDirectory: "\...\VALDORIN" of the first VALDORIN in table order
// (the root's directories first, then each root directory's tree in turn),
// or "\VALDORIN" when the drive has none or does not exist.
std::string FindParentDirectory(host::Dos& dos, ui::Screen& screen, char drive);

}  // namespace fi::dialogs
