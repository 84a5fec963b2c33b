#pragma once
// Answer files: the dialogs answered by name instead of by keys. A file of
// "KEY = VALUE" lines in UTF-8 (a byte-order mark in front is dropped; a "#"
// at the start of a line or after a blank begins a comment), and --set
// KEY=VALUE, which wins over the file. The keys are the six menu labels
// without their colon (GR SND KEY JOY MOUSE XMEM), source and target (DOS
// paths with their drive, C:\SPIELE\NEBEL) and confirm-low-memory (yes or
// no). A menu's value is the number of an entry (from 1) or its text, in
// any case, or the beginning of exactly one entry's text.
//
// Everything is checked before the screen starts: a key that names nothing,
// a value that matches no entry or more than one, a path the path dialog
// would refuse. The messages list the choices.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/run_state.hpp"
#include "script/script.hpp"

namespace fi::unattended {

struct AnswerLine {
  std::string key;     // as written
  std::string value;   // UTF-8, without the blanks around it
  std::string origin;  // where it was written, for messages: "answers.txt:3", "--set"
};

struct AnswerText {
  std::vector<AnswerLine> lines;    // the good ones, even where others are bad
  std::vector<std::string> errors;  // one per bad line; none when the text is good
};

// The lines of an answer file; origin names it in messages. A line without
// "=", a key that names nothing and a key given twice are errors, each
// reported. In a value "\#" is a "#" (one after a blank would begin a
// comment) and "\\" a backslash; any other backslash is itself, so DOS
// paths are written as they are. The manifest keeps its answers in the same
// form.
AnswerText ParseAnswerText(std::string_view utf8, const std::string& origin);
// One --set word, "KEY=VALUE", whose value is taken as it is: no comment,
// no escape.
AnswerText ParseSetWord(std::string_view word);

// "KEY = VALUE" as an answer file writes it, so that ParseAnswerText reads
// the value back as it is.
std::string AnswerLineText(std::string_view key, std::string_view value);

// What the path answers are checked against besides their form.
struct DriveFacts {
  char lastDrive = 'C';  // 40h + DriveCount: source drives are A: to it, target drives C: to it
  // Whether the source check of the path dialog finds the directory.
  std::function<bool(char drive, const std::string& path)> directoryExists;
  // Free bytes of a drive, as the disk-space check reads them.
  std::function<std::int64_t(char drive)> freeBytes;
};

struct ResolvedAnswers {
  script::Answers answers;
  std::vector<std::string> errors;  // each a message that names the choices
};

// The answers in force, checked: lines later in the list win over earlier
// ones for the same key (the file comes first, then --set).
ResolvedAnswers ResolveAnswers(const std::vector<AnswerLine>& lines, const script::Script& script,
                               const DriveFacts& facts);

// The answers that make the choices of a run again, as answer lines
// ("GR = EGA (16 Farben)"): a menu by its entry's text where that text names
// it alone, else by number; the paths with their drives.
std::vector<std::string> AnswerLinesOf(const script::RunState& run);

// The same as an answer file for --save-answers: a comment naming the
// product, then the lines.
std::string AnswerFileText(const script::RunState& run);

}  // namespace fi::unattended
