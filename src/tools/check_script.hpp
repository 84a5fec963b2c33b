#pragma once
// floppy-pak check-script: reads an INSTALL.CFG as the installer reads it and
// lists, with file line numbers, whatever would stop an installation with
// "Fehlerhafte Installationsdatei" or make a step quietly do nothing. The
// installer's own readers (sections, conditions, menu bodies, requirement
// numbers, DISK lines, the caret rule) do the reading, so the checker and the
// installer cannot disagree about a line.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "unpack/pak_key.hpp"

namespace fi::tools {

struct Finding {
  enum class Severity { kError, kWarning };
  Severity severity = Severity::kError;
  // 1-based line of the file (CR ends a line, as the installer reads it);
  // 0 for what concerns the file as a whole, such as a missing section.
  std::size_t line = 0;
  std::string text;  // plain English, script text quoted in UTF-8
};

struct CheckOptions {
  // Host folders of the distribution disks. Without any, the names of the
  // C, P and E lines are not looked up.
  std::vector<std::filesystem::path> disks;
  unpack::PakKey key = unpack::kDefaultPakKey;
};

// The findings in line order, those of the whole file first. The bytes are
// the file as stored: code page 437, CR line ends.
std::vector<Finding> CheckScript(std::string_view bytes, const CheckOptions& options);

// "INSTALL.CFG:LINE: error: text", or "INSTALL.CFG: error: text" for line 0.
std::string FormatFinding(const Finding& finding);

}  // namespace fi::tools
