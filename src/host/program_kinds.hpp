#pragma once
// Which runner an E line's program goes to. DOS told an .EXE from a .COM by
// its first two bytes, not by its name, and ran a batch file only through
// COMMAND.COM; the host runs its own executables (ELF, or a "#!" script)
// whatever they are called. So a file is a host program by its contents
// first, and a DOS program by its contents or its extension after that.
#include <cstdint>
#include <span>
#include <string_view>

namespace fi::host {

enum class ProgramKind : std::uint8_t {
  kHost,     // ELF or "#!": the host runs it
  kDos,      // an .EXE with the MZ signature, a .COM, a .BAT: DOSBox runs it
  kUnknown,  // neither: the host is asked, and refuses it as DOS would
};

// dosName: the program's 8.3 name; head: the first bytes of the file.
ProgramKind KindOfProgramFile(std::string_view dosName, std::span<const std::uint8_t> head);

// Whether COMSPEC names a DOS command interpreter, so that an "@" line is a
// DOS command line: unset, or a name ending in .COM or .EXE (COMMAND.COM,
// C:\DOS\COMMAND.COM, 4DOS.EXE). A host shell (/bin/sh) keeps the host path.
bool ComspecIsDos(std::string_view comspec);

}  // namespace fi::host
