#pragma once
// The three file actions of the DISK: section: copying from the source disk
// with a prompt for the right disk, deleting, and running a program.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "script/context.hpp"

namespace fi::actions {

// The copy buffer: a file of up to this size goes over in one read and one
// write.
inline constexpr std::size_t kCopyBufferSize = 64'000;

// "Bitte Diskette " + disk + " in Laufwerk " + drive + ": einlegen!"
std::string DiskPrompt(char diskNumber, char drive);
// The disk prompt for SourceDrive, with "   OK   ", until the key that
// closes it. The drive is told first, so a host that plays the user puts
// that disk in before the key is read.
void PromptForDisk(script::Context& context, char diskNumber);

// Find first/next with mask 21h (normal, read-only and archive files; no
// hidden or system files, directories or labels): every hit's name in
// directory order. The pattern is cut to 79 characters, as DOS's buffer was.
std::vector<std::string> FindFiles(host::Dos& dos, const std::string& pattern);

// Whether the file a path names is a DOS device (CON, NUL.TXT, "A:\PRN").
// DOS copied from and unpacked into the device; here no file bears such a
// name, so a copy or an archive of that name ends with "Datei Fehler"
// instead of asking for a disk that could never hold it.
bool NamesDevice(std::string_view path);

// A C command's disk number and name or pattern. Prompts for the disk until
// something matches in SourcePath on SourceDrive, then copies every match into the current directory, one
// "Kopiere:    " line each. A pattern with a directory part copies from that
// directory. A target disk that takes less than was read ends the run with
// exit code 1.
void CopyFiles(script::Context& context, char diskNumber, const std::string& pattern);

// Argument of a D command: a name or pattern, relative to the current
// directory unless it has a drive or directory of its own. One
// "Lösche:     " line per file; nothing at all when nothing matches.
void DeleteFiles(script::Context& context, const std::string& argument);

// Argument of an E command: "@" and a command line for COMSPEC, or a program
// path, a blank and its parameters. The terminal is the program's while it
// runs; the screen and the text state come back as they were. A non-zero
// exit word ends the run with exit code 1; a program that cannot be started
// passes unreported.
void RunProgram(script::Context& context, const std::string& argument);

}  // namespace fi::actions
