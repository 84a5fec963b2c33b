#pragma once
// The host command line of floppy-install. Options start with "--"; every
// other word belongs to the DOS command line, which only switches the
// start-up information box on.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/drive_map.hpp"
#include "host/faults.hpp"
#include "unpack/pak_key.hpp"

namespace fi::driver {

// A key script as given: the script itself (--keys) or the name of the
// file that holds it (--keys-file).
struct KeyScriptSource {
  bool fromFile = false;
  std::string text;
};

// A day: more than any installation step needs, and what fits a poll.
inline constexpr unsigned long kMaxProgramTimeout = 86400;

struct Options {
  std::vector<host::DriveOption> drives;  // in order: a letter again is the next disk
  bool headless = false;
  bool noDelay = false;
  std::vector<KeyScriptSource> keyScripts;  // read one after the other, as given
  std::string snapshots;
  std::optional<std::uint16_t> pspSegment;
  unpack::PakKey pakKey = unpack::kDefaultPakKey;
  std::vector<host::Fault> faults;
  bool help = false;
  bool version = false;
  // The unattended ways: instead of the screen, or in place of the keys.
  bool listOptions = false;
  bool json = false;                   // --format json, with --list-options
  std::optional<std::string> answers;  // --answers FILE
  std::vector<std::string> sets;       // --set KEY=VALUE, in order
  bool defaults = false;               // --defaults: answered, every dialog its default
  std::string saveAnswers;             // --save-answers FILE
  std::optional<std::string> uninstall;
  bool dryRun = false;
  std::string log;     // --log FILE
  std::string dosbox;  // --dosbox PATH; empty: dosbox on PATH
  std::chrono::seconds programTimeout{600};
  std::optional<std::string> start;   // --start TARGET
  std::vector<std::string> dosWords;  // the DOS command line, split as DOS split it
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

// DOS saw one command line and split it into words at blanks and control
// characters, so a host word may hold several DOS words, and an empty or
// all-blank one holds none.
std::vector<std::string> DosWords(const std::vector<std::string>& hostWords);

// The contents of a --keys-file or --answers file. Anything but a readable
// regular file (or /dev/null, which is empty) is refused with the reason in
// `error`: a FIFO would hang the start, a device would never end.
std::optional<std::string> ReadKeyScriptFile(const std::string& path, std::string& error);

std::string UsageText();

}  // namespace fi::driver
