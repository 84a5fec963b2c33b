#pragma once
// Running a program (4B00h): what the installer asks for, what the program
// finds of the machine, and the runners that start it. The host runner
// (host_programs.cpp) starts a host executable in the folder of the current
// DOS directory, with the terminal handed over and taken back; another
// runner may start it elsewhere (a DOS emulator) from the same call.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/dos.hpp"
#include "host/drive_set.hpp"
#include "host/medium.hpp"

namespace fi::host {

// What the installer gives 4B00h: the program (a DOS path, or COMSPEC as
// the environment names it) and its command tail, as DOS took them.
struct ProgramCall {
  std::string program;
  std::string tail;
};

// A DOS path taken to its disk: the drive and the components from the
// root of the disk in it.
struct DiskPath {
  std::uint8_t drive = 0;
  MediumPath components;
};

// The machine as the program finds it when it starts.
struct ProgramMachine {
  const std::array<DriveSet, 26>& drives;
  std::uint8_t currentDrive;
  // Per drive, the components of its current directory.
  const std::array<MediumPath, 26>& currentDirectories;
  // "NAME=value", passed unchanged.
  const std::vector<std::string>& environment;
  // A DOS path as DOS resolves it for this machine; nullopt where DOS finds
  // no such path (a drive that does not exist, a device on the way).
  std::function<std::optional<DiskPath>(const std::string&)> resolve;
};

// The value of a variable of "NAME=value" strings; "" when unset.
std::string VariableOf(const std::vector<std::string>& environment, const std::string& name);

// The screen is the installer's: a program that writes to the terminal gets
// it for the time it runs and gives it back, as DOS programs took the
// screen over and the installer redrew its own afterwards.
struct TerminalHandover {
  std::function<void()> release;
  std::function<void()> reclaim;
};

struct ProgramEnded {
  std::uint16_t error = kOk;   // a DOS error when the program could not be started
  std::uint16_t exitWord = 0;  // 4Dh: type << 8 | return code, when it ran
  // Why it was not started, or was ended, in English after the program's
  // name ("was ended after 600 s, ..."); empty when it ran its course.
  std::string why;
};

// A program that was not started, or was ended, as the installer tells
// it: the program as the E line named it (the command line of an "@"
// line) and why, both ready for an English sentence.
struct ProgramNote {
  std::string program;  // code page 437
  std::string why;
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Starts the program and waits for its end.
  virtual ProgramEnded Run(const ProgramCall& call, const ProgramMachine& machine,
                           const TerminalHandover& terminal) = 0;
};

// A host executable, or an "@" line through a host shell that COMSPEC names.
class HostPrograms final : public ProgramRunner {
 public:
  ProgramEnded Run(const ProgramCall& call, const ProgramMachine& machine,
                   const TerminalHandover& terminal) override;
};

}  // namespace fi::host
