#pragma once
// What DOSBox is given for one program: a configuration of our own (never
// the user's dosbox.conf) and the batch files on a private drive that set
// the drives up as DOS has them, run the program, and leave its return code
// behind in a file, since DOSBox does not hand it to the host.
//
// DOSBox's shell works as COMMAND.COM does in the ways that matter here:
// a redirection on an IF line is made whether or not the condition holds (so
// the return code is found by a ladder of IF ERRORLEVEL n SET lines and
// written once), a batch file started without CALL never comes back, EXIT in
// a batch file ends the shell that runs it (so the program runs in a shell
// of its own, COMMAND /C, which loses the return code to the outer one: the
// inner shell writes it), internal commands leave ERRORLEVEL as it was (so a
// program that returns 0 runs first), and "%" begins a variable.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fi::host {

// One drive as DOSBox mounts it: a host folder (for us always a
// /proc/self/fd/N path of a descriptor DOSBox inherits, so no quoting and no
// renamed folder can misdirect it) and its current directory.
struct DosBoxMount {
  char letter = 'C';
  std::string folder;
  bool floppy = false;                 // A: and B:, mounted as removable disks
  std::vector<std::string> directory;  // current directory, components (code page 437)
};

struct DosBoxPlan {
  std::vector<DosBoxMount> mounts;
  char currentDrive = 'C';
  char privateDrive = 'Y';    // the wrapper's drive: no letter the installer has
  std::string privateFolder;  // what DOSBox mounts as privateDrive
  // The host folder of the run's own files (DOSBox's captures and key
  // mapper file go there, never to the user's folders).
  std::filesystem::path runFolder;
  // The DOS line to run, as the batch file gets it ("C:\SPIEL\SETUP.EXE /Q",
  // "COPY A:\*.TXT C:\SPIEL").
  std::string line;
  // false: DOSBox stays at its prompt after the line (the game in a window).
  bool exitAfter = true;
};

// The letter for the private drive: the last of Y..D that no mount has.
std::optional<char> FreeDriveLetter(const std::vector<DosBoxMount>& mounts);

// dosbox.conf for the run: sound and every device off, cycles=max, the
// mounts and the start of the wrapper in [autoexec].
std::string DosBoxConfiguration(const DosBoxPlan& plan);

// The private drive's files, by name: the outer batch file (kRunBatch),
// the inner one and the program that clears ERRORLEVEL.
struct DosBoxFile {
  std::string name;
  std::string bytes;
};
inline constexpr std::string_view kRunBatch = "RUN.BAT";
std::vector<DosBoxFile> DosBoxFiles(const DosBoxPlan& plan);

// How the line ended, from what the private drive holds afterwards.
struct DosBoxReturn {
  enum class Kind : std::uint8_t {
    kReturned,  // the line came back: code is its ERRORLEVEL
    kExited,    // a batch file ended its shell with EXIT
    kLost,      // neither: DOSBox ended (or was ended) before the line did
  };
  Kind kind = Kind::kLost;
  std::uint8_t code = 0;
};
// returned: the text of the return file, exited: whether the marker is there.
DosBoxReturn ReadDosBoxReturn(const std::optional<std::string>& returned, bool exited);
inline constexpr std::string_view kReturnFile = "RETURN.TXT";
inline constexpr std::string_view kExitedFile = "EXITED.TXT";

// A DOS line inside a batch file: "%" doubled, so that it reaches the
// program as typed.
std::string BatchLiteral(std::string_view line);

}  // namespace fi::host
