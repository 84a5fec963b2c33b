#pragma once
// Answer files: the dialogs answered by name instead of by keys. A file of
// "KEY = VALUE" lines in UTF-8 ("#" begins a comment line), and --set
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
  std::vector<AnswerLine> lines;
  std::string error;  // empty when the text is good
};

// The lines of an answer file; origin names it in messages. A line without
// "=" and a key given twice are errors.
AnswerText ParseAnswerText(std::string_view utf8, const std::string& origin);
// One --set word, "KEY=VALUE".
AnswerText ParseSetWord(std::string_view word);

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

}  // namespace fi::unattended
