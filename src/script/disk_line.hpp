#pragma once
// The lines of the DISK: section, taken apart without touching anything, so
// the interpreter and the script checker read them alike (and a fuzz target
// can feed them anything).
//
//   %C A 1 *.EXE        position 1 "%", 2 the command letter, 3 skipped,
//                       from 4 the condition up to the first blank, then
//                       the argument, passed on unchanged
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/run_state.hpp"

namespace fi::script {

struct DiskLine {
  enum class Kind {
    kEmpty,      // skipped: an empty line has no "%" to test
    kMalformed,  // no "%" in front, or no command letter after it
    kCommand,
  };
  // Why a line is malformed.
  enum class Fault {
    kNone,
    kNoPercent,      // the first character is not "%"
    kNoLetter,       // "%" alone
    kUnknownLetter,  // none of C D E G M P W (upper case only)
  };
  Kind kind = Kind::kEmpty;
  Fault fault = Fault::kNone;
  char letter = 0;  // C D E G M P W
  std::string condition;
  std::string argument;
  // Whether a blank ends the condition field; without one the condition and
  // the argument are both empty.
  bool conditionEnded = false;
  // C and P: the argument is the disk number, one character skipped unread
  // and the name (for P the archive's name without ".PAK"). The disk number
  // is a blank when the argument is empty.
  char diskNumber = ' ';
  bool blankBeforeName = false;
  std::string name;
};

// The letter is tested before the condition is looked at: a malformed line
// ends the run even where its condition would not hold. Without a blank
// from position 4 on the condition is empty (which never holds).
DiskLine ParseDiskLine(std::string_view line);

// The line number of a G command, read as Turbo Pascal's Val reads a 16-bit
// Integer: leading blanks, an optional sign, then decimal digits or "$" and
// hex digits up to the end. Anything else (a trailing blank included), and a
// decimal number outside -32768..32767, is no number, which the installer
// takes as 0. Up to four hex digits are a bit pattern, so "$FFFF" is -1.
std::optional<std::int16_t> ReadJumpCount(std::string_view text);
inline std::int16_t ParseJumpCount(std::string_view text) { return ReadJumpCount(text).value_or(0); }

// The line index a G jump leads to: the label line moved forward n lines
// (not at all for n <= 0), then one more as after every line. The next line
// run is therefore body line n + 1.
std::size_t JumpTarget(std::size_t labelIndex, std::int16_t count);

// One step of the installer's walk through the DISK: section: what the line
// at `index` makes it do, and which line it looks at next. The interpreter
// carries out the kCarry steps; the script checker follows the same steps
// without carrying anything out.
struct DiskStep {
  enum class Kind {
    kEnd,        // the terminator: the section is done
    kNoLine,     // past the last line (no terminator, or a jump beyond it)
    kMalformed,  // no command, or a condition the installer refuses
    kEndless,    // a jump that would be taken for ever (see JumpRepeatsForever)
    kSkip,       // an empty line, or a command whose condition does not hold
    kJump,       // a G line whose condition holds
    kCarry,      // a command to carry out
  };
  Kind kind = Kind::kEnd;
  DiskLine line;
  std::size_t next = 0;  // for kSkip, kJump and kCarry
};
DiskStep StepDiskSection(const std::vector<std::string>& lines, std::size_t labelIndex, std::size_t index,
                         const Selection& selection);

// Whether the walk from a G line whose condition holds repeats for ever:
// nothing a command does changes the selections, so once the walk takes
// any jump a second time it goes round the same lines for good. The walk is
// followed through the lines alone, commands not carried out; it ends at a
// terminator, a malformed line or the end of the script.
bool JumpRepeatsForever(const std::vector<std::string>& lines, std::size_t labelIndex, std::size_t jumpIndex,
                        const Selection& selection);

// The archive path of a P line upper-cased (a to z only), with ".PAK" added
// when the whole path holds no dot (a dot in a directory name counts).
std::string CompleteArchiveName(std::string_view archivePath);

}  // namespace fi::script
