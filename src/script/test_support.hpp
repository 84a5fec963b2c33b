#pragma once
// For the tests of the script's readers and of everything that reads a
// script: an INSTALL.CFG made from lines written in UTF-8.
#include <string>
#include <vector>

#include "dos/cp437.hpp"
#include "script/script.hpp"

namespace fi::script::testing {

// The script lines are given in UTF-8; the header lines come first.
inline Script MakeScript(const std::vector<std::string>& lines, const std::string& title = "Titel",
                         const std::string& dirName = "SPIEL") {
  std::string bytes = title + "\r\n" + dirName + "\r\n";
  for (const auto& line : lines) bytes += cp437::FromUtf8(line) + "\r\n";
  return ParseScript(bytes);
}

// A menu section: the label, the title, the body lines, the terminator.
inline std::vector<std::string> Section(const std::string& label, const std::string& title,
                                        const std::vector<std::string>& body) {
  std::vector<std::string> lines{label, title};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.emplace_back("°");
  return lines;
}

}  // namespace fi::script::testing
