#pragma once
// The unattended commands of floppy-install, each run instead of the
// screen: --list-options, --uninstall, and the reading and checking of
// --answers and --set before the screen starts. Messages go to err, results
// to out; the result is the exit code.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/dosbox.hpp"
#include "host/drive_map.hpp"
#include "script/run_state.hpp"

namespace fi::host {
class Dos;
}

namespace fi::unattended {

// INSTALL.CFG of the current directory, read with the installer's loader and
// checked as floppy-pak check-script checks it: the listing on out (text, or
// JSON), exit code 0; the findings on err and exit code 1 for a script with
// errors.
int ListOptionsCommand(host::Dos& dos, bool json, std::ostream& out, std::ostream& err);

// target: the host folder of an installation's target directory, or its
// DOS path ("C:\VALDORIN\NEBEL") on the drives of the map. 64 for a target
// that is on no drive, 1 when there is no manifest, it cannot be trusted, or
// something was kept; 0 when everything went.
int UninstallCommand(const host::DriveMap& drives, const std::string& target, bool dryRun, std::ostream& out,
                     std::ostream& err);

// --start TARGET: the start file of the installation in TARGET (as
// --uninstall finds it), run in DOSBox with the drives of `drives` when
// --drive options were given, else with the drives the manifest names. In
// a window when there is a display; headless when settings.window is false
// (--headless); without a display and without --headless not at all.
// 0 when the start file ran, 1 when it could not or was ended, 64 for a
// target on no drive.
int StartCommand(const host::DriveMap& drives, bool drivesGiven, const std::string& target,
                 host::DosBoxSettings settings, const std::vector<std::string>& environment,
                 std::ostream& out, std::ostream& err);

// The command that plays an installation, for the closing summary line.
std::string StartCommandLine(const std::filesystem::path& target);

// --answers FILE (its text; an answer file, or the manifest of an earlier
// installation, whose answers make the same choices) and the --set words,
// checked against the script and the drives. nullopt after the messages on
// err (exit code 64).
std::optional<script::Answers> LoadAnswers(host::Dos& dos, const std::optional<std::string>& fileName,
                                           const std::string& fileText, const std::vector<std::string>& sets,
                                           std::ostream& err);

}  // namespace fi::unattended
