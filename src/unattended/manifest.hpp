#pragma once
// The manifest of an installation: every directory it made and every file
// it created or replaced, with the DOS path, the host path, the size and
// CRC-32 of what it wrote; the host folders of the drives; and the answers
// that make the same choices again. It is kept in the target directory's
// host folder under a name that begins with "." (which DOS cannot see), so
// that floppy-install --uninstall can take the installation back.
//
// The file is UTF-8 text, one record per line, fields separated by tabs:
//   floppy-install manifest 1
//   drive   C   /home/anna/.local/share/floppy-install/C
//   target  C:\VALDORIN\NEBEL
//   answer  GR = VGA (256 Farben)
//   dir     C:\VALDORIN   /home/anna/.../C/VALDORIN
//   file    C:\VALDORIN\NEBEL\NEBEL.EXE   /home/.../NEBEL.EXE   1234   89abcdef   new
// Host paths escape "\", tabs, line ends and other control bytes ("\t",
// "\n", "\x01"); DOS paths hold none of them.
//
// While an installation runs, what it does is appended as it happens (a
// line is written whole or not at all): a later line for a path tells how
// it is now, "gone PATH" that the installation deleted the file again, and a
// last line without its line end is one it was still writing when it ended.
// At its end the manifest is written anew as above, each record once.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fi::unattended {

// The manifest's host name in the target directory.
inline constexpr std::string_view kManifestName = ".floppy-install";
inline constexpr std::string_view kManifestHeader = "floppy-install manifest 1";
// A manifest is small; anything larger is not one.
inline constexpr std::size_t kManifestMaxBytes = 16 << 20;

struct ManifestRecord {
  enum class Kind { kDirectory, kFile };
  Kind kind = Kind::kFile;
  std::uint8_t drive = 0;               // 0 = A
  std::vector<std::string> components;  // code page 437, as the installer spelled them
  std::string hostPath;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  bool replaced = false;  // a file of the name was there before the installation
};

struct Manifest {
  std::map<std::uint8_t, std::string> driveFolders;  // the host folder of each drive written to
  std::uint8_t targetDrive = 2;
  std::vector<std::string> target;      // the target directory's components
  std::vector<std::string> answers;     // answer lines, "KEY = VALUE" (AnswerLineText), UTF-8
  std::vector<ManifestRecord> records;  // in the order the installation made them
};

std::string ManifestText(const Manifest& manifest);
// The line of one record, and of a file deleted again, to append.
std::string RecordLine(const ManifestRecord& record);
std::string GoneLine(std::uint8_t drive, const std::vector<std::string>& components);

struct ParsedManifest {
  Manifest manifest;
  std::string error;  // "line N: ..." when the text is no manifest
};
ParsedManifest ParseManifest(std::string_view text);
// Whether a text is a manifest (and not an answer file).
bool IsManifestText(std::string_view text);

// What tells a record from every other: its kind and its path as DOS
// compares names.
std::string RecordKey(const ManifestRecord& record);

// Whether the manifest is that of the installation into this directory, as
// DOS compares names.
bool IsManifestOf(const Manifest& manifest, std::uint8_t drive, const std::vector<std::string>& target);

// "C:\VALDORIN\NEBEL" in UTF-8.
std::string DosPathText(std::uint8_t drive, const std::vector<std::string>& components);

// The installation's start file: the batch file it wrote last in the
// directory where it wrote CONFIG.DAT, since the installer writes the start
// file and then CONFIG.DAT into the same current directory (the parent's
// batch file goes into the parent). Null when the manifest has none.
const ManifestRecord* StartFileOf(const Manifest& manifest);

// Why a manifest cannot be trusted to name only what the installation made
// on its drives, or empty: every path is a DOS path from the root of its
// drive made of 8.3 names (no "." or ".."), its drive has a host folder, and
// the host path is that folder with the same names below it.
std::string ManifestProblem(const Manifest& manifest);

}  // namespace fi::unattended
