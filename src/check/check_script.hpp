#pragma once
// floppy-pak check-script: reads an INSTALL.CFG as the installer reads it and
// lists, with file line and column, whatever would stop an installation with
// "Fehlerhafte Installationsdatei" or make a step quietly do something else.
// The installer's own readers (sections, conditions, menu bodies, requirement
// numbers, DISK lines and their walk, the caret rule, the closing box) do the
// reading, so the checker and the installer cannot disagree about a line.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "unpack/pak_key.hpp"

namespace fi::check {

struct Finding {
  enum class Severity { kError, kWarning };
  Severity severity = Severity::kError;
  // 1-based line of the file (CR ends a line, as the installer reads it) and
  // 1-based column in it; both 0 for what concerns the file as a whole, such
  // as a missing section.
  std::size_t line = 0;
  std::size_t column = 0;
  std::string text;  // plain English, script text quoted in UTF-8
};

struct CheckOptions {
  // Host folders of the distribution disks. Without any, the names of the
  // C, P and E lines are not looked up.
  std::vector<std::filesystem::path> disks;
  unpack::PakKey key = unpack::kDefaultPakKey;
};

// The findings in line and column order, those of the whole file first, none
// twice. The bytes are the file as stored: code page 437, CR line ends. A
// UTF-8 file, or one whose lines end with LF alone, gets one finding that
// says so first; the rest is checked as encode-script would convert it, so
// that one mistake does not cascade into dozens.
std::vector<Finding> CheckScript(std::string_view bytes, const CheckOptions& options);

// "PATH:LINE:COLUMN: error: text", or "PATH: error: text" for the file as a
// whole: the form editors and compilers use, so an editor can jump there.
std::string FormatFinding(std::string_view path, const Finding& finding);

}  // namespace fi::check
