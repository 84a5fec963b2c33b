#pragma once
// DOS programs of E lines, run in DOSBox: a .COM, an MZ .EXE or a .BAT of
// the distribution, and every "@" line while COMSPEC names a DOS command
// interpreter (or nothing). Everything else goes to the host runner.
//
// DOSBox sees the drives as the installer does: each folder drive but A:
// and B: is mounted at its folder (through a descriptor the installer
// holds, so a folder renamed meanwhile is not followed); A:, B: and every
// disk that is no folder are a private copy of the files DOS sees on the
// disk now in the drive, so that neither a write by the program nor a
// symbolic link on a disk folder reaches the host. The current drive and
// every current directory are as DOS has them. The program runs in a
// configuration of our own, in a private folder that is DOSBox's home and
// working folder (so the user's dosbox.conf, key mapper file and capture
// folder are never read or written), with sound off and cycles=max; in a
// window where the host has a display and the run a terminal, else with
// SDL's dummy video and audio drivers. A program that runs longer than the
// time limit is ended and counts as failing.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/programs.hpp"

namespace fi::host {

struct DosBoxSettings {
  // The emulator; empty: "dosbox" along the PATH of the environment.
  std::filesystem::path dosbox;
  // 0: no limit.
  std::chrono::seconds timeout{600};
  // Whether DOSBox may open a window: the run has a terminal (not
  // --headless). It does only where DISPLAY or WAYLAND_DISPLAY is set.
  bool window = true;
  // A game, not a step of the installation: in a window DOSBox stays at
  // its prompt when the program has ended, until the user closes it, and
  // the time limit does not apply.
  bool leavePrompt = false;
};

// The emulator to start: `given` when it names an executable file, else the
// first executable "dosbox" along `pathVariable`; nullopt for none.
std::optional<std::filesystem::path> FindDosBox(const std::filesystem::path& given,
                                                const std::string& pathVariable);

// Whether DOSBox opens a window for these settings and this environment.
bool DosBoxWindow(const DosBoxSettings& settings, const std::vector<std::string>& environment);

// One line run in DOSBox on the machine as the program finds it. The line
// is a DOS command line ("C:\SPIEL\SETUP.EXE /Q", "COPY A:\*.TXT C:\SPIEL").
ProgramEnded RunInDosBox(const DosBoxSettings& settings, const ProgramMachine& machine,
                         const std::string& line);

// The runner of E lines: DOS programs to DOSBox, the rest to the host.
class DosBoxPrograms final : public ProgramRunner {
 public:
  explicit DosBoxPrograms(DosBoxSettings settings) : settings_(std::move(settings)) {}
  ProgramEnded Run(const ProgramCall& call, const ProgramMachine& machine,
                   const TerminalHandover& terminal) override;

 private:
  DosBoxSettings settings_;
  HostPrograms host_;
};

// The DOS line DOSBox runs for a call, or nullopt when the call is the
// host's (a host executable, an "@" line through a host shell, a program
// that is not there).
std::optional<std::string> DosLineOf(const ProgramCall& call, const ProgramMachine& machine);

}  // namespace fi::host
