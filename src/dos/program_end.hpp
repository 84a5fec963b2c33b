#pragma once
// Every way out of the program goes through EndProgram: it throws ProgramEnd,
// which only main catches, so the terminal is always given back there.
#include <string>

namespace fi {

// Exit codes of floppy-install. The DOS original ended every failed run with
// 0; here failure is never reported as success.
enum ExitCode : int {
  kExitInstalled = 0,
  kExitError = 1,
  kExitCancelled = 2,
  kExitKeysExhausted = 3,
  kExitUsage = 64,
  kExitCtrlBreak = 255,
};

struct ProgramEnd {
  int exitCode;
};

[[noreturn]] inline void EndProgram(int exitCode) { throw ProgramEnd{exitCode}; }

}  // namespace fi
