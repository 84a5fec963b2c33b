#pragma once
// floppy-pak check-script: reads an INSTALL.CFG as the installer reads it and
// lists, with file line and column, whatever would stop an installation with
// "Fehlerhafte Installationsdatei" or make a step quietly do something else.
// The installer's own readers (sections, conditions, menu bodies, requirement
// numbers, DISK lines and their walk, the caret rule, the closing box) do the
// reading, its heap takes the lines, its drive holds the disks and its DOS
// calls find the files, and the widths are those its windows draw, so the
// checker and the installer cannot disagree about a line.
#include <filesystem>
#include <string_view>
#include <vector>

#include "check/findings.hpp"
#include "unpack/pak_key.hpp"

namespace fi::check {

struct CheckOptions {
  // The distribution's disks, folders or images, as the installer's drive A:
  // would hold them: disk n is the n-th, a disk given twice is there twice.
  // Without any, the names of the C, P and E lines are not looked up.
  std::vector<std::filesystem::path> disks;
  unpack::PakKey key = unpack::kDefaultPakKey;
};

// The findings in line and column order, those of the whole file first, none
// twice. The bytes are the file as stored: code page 437, CR line ends. A
// UTF-8 file, or one whose lines end with LF alone, gets one finding that
// says so first; the rest is checked as encode-script would convert it, so
// that one mistake does not cascade into dozens.
std::vector<Finding> CheckScript(std::string_view bytes, const CheckOptions& options);

}  // namespace fi::check
