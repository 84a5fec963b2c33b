#pragma once
// The host command line of floppy-install. Options start with "--"; every
// other word belongs to the DOS command line, which only switches the
// start-up information box on.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fi::driver {

struct Options {
  std::vector<std::pair<char, std::string>> drives;  // --drive L=DIR, in order
  bool headless = false;
  bool noDelay = false;
  std::vector<std::string> keyScripts;  // --keys SEQ and the contents of --keys-file, in order
  std::vector<std::string> keyFiles;    // --keys-file FILE, read by the driver
  std::string snapshots;
  std::optional<std::uint16_t> pspSegment;
  std::string pakKey;  // 64 hex digits, empty for the built-in key
  std::vector<std::string> faults;
  bool help = false;
  bool version = false;
  std::vector<std::string> dosWords;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace fi::driver
