#pragma once
// The script as the checker holds it: the bytes it checks (converted where
// the file was in the wrong form) and what the installer's loader makes of
// them, with the way from a script line back to its line in the file.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "script/script.hpp"

namespace fi::check {

// The file's lines 1 and 2 are the title and the directory name; the script
// lines start on line 3.
inline constexpr std::size_t kFirstScriptLine = 3;
// The line of the file that holds script line `index`.
inline std::size_t FileLine(std::size_t index) { return index + kFirstScriptLine; }

struct CheckedScript {
  std::string bytes;
  script::Script script;

  [[nodiscard]] const std::vector<std::string>& Lines() const { return script.lines; }

  // The first terminator from script line `first` on.
  [[nodiscard]] std::optional<std::size_t> TerminatorFrom(std::size_t first) const {
    for (std::size_t k = first; k < Lines().size(); ++k) {
      if (script::IsSectionTerminator(Lines()[k])) return k;
    }
    return std::nullopt;
  }
};

}  // namespace fi::check
