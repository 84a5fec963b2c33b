#pragma once
// INSTALL.CFG in memory: two header lines and the script lines, found by
// section labels and ended by the terminator line (the single byte F8h).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fi::host {
class Dos;
}

namespace fi::script {

inline constexpr std::size_t kTitleMax = 80;
// The main window's top edge between its corners, columns 1 to 78, takes the
// title with its blank on either side, cut at the right corner: 77
// characters of the title show (a title of 77 loses only the blank after it).
inline constexpr std::size_t kTitleFrameMax = 77;
inline constexpr std::size_t kDirNameMax = 12;
inline constexpr std::size_t kLineMax = 255;
inline constexpr char kTerminatorByte = '\xF8';

// The installer keeps 64 KB of heap for its own data (script lines, dialog
// buffers), as a real-mode program of its size did. Each script line takes
// a block of its own length and a list node; HeapFree is what the script
// leaves of it.
inline constexpr std::size_t kHeapSize = 65520;
inline constexpr std::size_t kLineNodeBytes = 8;
// The run-time error of a heap that cannot give the block asked for.
inline constexpr int kHeapOverflowError = 203;

struct Script {
  std::string productTitle;        // ProductTitle
  std::string defaultDirName;      // DefaultDirName
  std::vector<std::string> lines;  // ScriptLines, in file order
};

// Reads INSTALL.CFG as it comes, block by block: CR ends a line, an LF
// right after it is dropped, Ctrl-Z ends the file. Only what is kept of each
// line is ever held (80, 12 and 255 characters), so an endless line costs no
// memory, and the script lines are counted against a heap.
class ScriptReader {
 public:
  explicit ScriptReader(std::size_t heapBytes = static_cast<std::size_t>(-1)) : heapLeft_(heapBytes) {}
  // False once a line no longer fits in the heap; nothing more is taken.
  bool Feed(std::string_view block);
  // Whether the file has ended at a Ctrl-Z: nothing after it is read.
  [[nodiscard]] bool ended() const { return ended_; }
  // The script, with the last line if the file ended inside it; false when
  // that line did not fit.
  bool Finish();
  [[nodiscard]] const Script& script() const { return script_; }
  Script& script() { return script_; }
  // What is left of the heap.
  [[nodiscard]] std::size_t heapLeft() const { return heapLeft_; }
  // The line of the file being read, from 1: once the heap is full, the one
  // that did not fit.
  [[nodiscard]] std::size_t lineNumber() const { return lineIndex_ + 1; }

 private:
  bool EndLine();

  Script script_;
  std::size_t heapLeft_;
  std::size_t lineIndex_ = 0;  // 0 the title, 1 the directory name, then the script lines
  std::string line_;
  bool started_ = false;
  bool afterCr_ = false;
  bool ended_ = false;
  bool full_ = false;
};

// The whole of an INSTALL.CFG's bytes, without a heap limit.
Script ParseScript(std::string_view bytes);

// LoadScript: reads INSTALL.CFG from the current DOS directory. nullopt when
// it cannot be opened. A read error, and script lines that exhaust the heap
// (kHeapSize), end the program with a run-time error report and its number
// as exit code, as the DOS program did, without clean-up.
std::optional<Script> LoadScript(host::Dos& dos);

// The heap the script leaves: kHeapSize less each line and its node.
std::size_t HeapLeftBy(const Script& script);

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
