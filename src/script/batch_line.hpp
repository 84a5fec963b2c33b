#pragma once
// The lines of the BATCH: section: text for the start batch file, written
// by the caret rule; "%%" and a condition in front write it only while the
// condition holds; "%%CD IN" and "%%CD OUT" stand for the lines of the
// parent batch file that enter and leave the game's directory.
#include <string>
#include <string_view>

namespace fi::script {

struct BatchLine {
  enum class Kind {
    kText,         // written as the caret rule says
    kConditional,  // "%%", the condition, one blank, the text
    kCdIn,         // "%%CD IN"
    kCdOut,        // "%%CD OUT"
    kOtherCd,      // any other line beginning "%%CD": writes nothing
  };
  Kind kind = Kind::kText;
  // kConditional: up to the first blank after "%%"; empty without a blank,
  // so such a line is never written.
  std::string condition;
  bool conditionEnded = false;
  // kText: the whole line; kConditional: what follows the blank.
  std::string text;
};

BatchLine ParseBatchLine(std::string_view line);

// The caret rule: a text whose last but one character is "^" loses its last
// two; "^M" then ends the batch line (0Dh 0Ah) and "^^" leaves a blank that
// would be invisible at the end of a script line. Anything else is written
// as it stands, without a line end, so script lines run together.
std::string ApplyCaretRule(std::string_view text);

}  // namespace fi::script
