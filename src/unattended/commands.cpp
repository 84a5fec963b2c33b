/*
 * Carries out the commands that need no dialogs and prepares the answers of an unattended run.
 * Uninstall and start share one path: PlaceOf turns the target into a drive and DOS directory,
 * ReadTargetManifest reads and checks the manifest there, and only then is anything removed or
 * started. Listing options and loading answers work instead on INSTALL.CFG in the current DOS
 * directory. Failures are written to err, and the commands return an exit code; LoadAnswers
 * returns no answers at all when there was an error.
 */
#include "unattended/commands.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <system_error>

#include "check/check_script.hpp"
#include "dialogs/checks.hpp"
#include "dos/cp437.hpp"
#include "dos/paths.hpp"
#include "dos/program_end.hpp"
#include "host/dos.hpp"
#include "host/drive_calls.hpp"
#include "host/folder_medium.hpp"
#include "host/host_dos.hpp"
#include "script/script.hpp"
#include "unattended/answers.hpp"
#include "unattended/manifest.hpp"
#include "unattended/option_listing.hpp"
#include "unattended/uninstall.hpp"

namespace fi::unattended {

namespace {

namespace fs = std::filesystem;

// Begins the program's own messages. The findings about INSTALL.CFG go without it, as they begin
// with the file's name.
constexpr const char* kName = "floppy-install: ";

// The bytes of INSTALL.CFG in the current DOS directory, as the installer
// opens it; nullopt when it cannot be opened.
std::optional<std::string> ScriptBytes(host::Dos& dos) {
  const auto opened = dos.Open("INSTALL.CFG", host::OpenMode::kRead);
  if (!opened.ok()) return std::nullopt;
  std::string bytes;
  std::array<char, 4096> block{};
  // A read of 0 bytes marks the end of the file. An empty file gives an empty string, which
  // differs from the nullopt of a file that cannot be opened.
  for (;;) {
    const auto got = dos.Read(opened.value, block.data(), block.size());
    if (!got.ok() || got.value == 0) break;
    bytes.append(block.data(), got.value);
  }
  dos.Close(opened.value);
  return bytes;
}

// A directory in both worlds: the drive number (0 is A:), the host folder that is the drive's
// root, and the DOS names below that root. Without components it is the root itself.
struct Place {
  std::uint8_t drive = 0;
  fs::path folder;
  std::vector<std::string> components;
};

// The drive and DOS path of an uninstall's target, or the reason there is none.
std::optional<Place> PlaceOf(const host::DriveMap& drives, const std::string& target, std::string& why) {
  Place place;
  // A word that begins with a drive is a DOS path, from the root of the
  // drive; any other, a host folder.
  const auto dosPath = dos::Path::Parse(cp437::FromUtf8(target));
  // Both tests are needed: a relative host folder can parse as a DOS path too, but then has no
  // drive. The word is UTF-8 and DOS paths are code page 437, so it is converted first.
  if (dosPath && dosPath->drive) {
    place.drive = *dosPath->drive;
    // Resolved against an empty current directory, so C:NEBEL means C:\NEBEL.
    const auto resolved = dosPath->Resolved({});
    if (!resolved) {
      why = target + " is no DOS path of a directory";
      return std::nullopt;
    }
    // Has to come before the drive's first medium is taken below.
    if (!drives.Exists(place.drive)) {
      why = "drive " + target.substr(0, 2) + " is not mapped; give it with --drive";
      return std::nullopt;
    }
    place.folder = drives.drives[place.drive].media.front();
    place.components = resolved->components;
  } else {
    std::error_code ec;
    // Made absolute and canonical, as the drive roots are further down, so that links and ".." do
    // not hide that one folder lies in the other. The error_code forms report a failure as a
    // message instead of an exception.
    const fs::path host = fs::weakly_canonical(fs::absolute(target, ec), ec);
    if (ec || !fs::is_directory(host, ec)) {
      why = target + " is no folder";
      return std::nullopt;
    }
    // The innermost drive folder that holds it.
    std::size_t best = 0;
    bool found = false;
    for (std::size_t index = 0; index < drives.drives.size(); ++index) {
      const auto d = static_cast<std::uint8_t>(index);
      if (!drives.Exists(d)) continue;
      const fs::path root = fs::weakly_canonical(fs::absolute(drives.drives[d].media.front(), ec), ec);
      if (ec) continue;
      // From root /dos, /dos/games gives "games", /dos itself gives "." and /home gives a path
      // that begins with "..", which means outside this drive.
      const fs::path below = host.lexically_relative(root);
      if (below.empty() || *below.begin() == "..") continue;
      const std::size_t depth = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
      if (found && depth <= best) continue;
      std::vector<std::string> components;
      // One part without a DOS name rules out this drive, not the target: a drive whose root lies
      // below that part can still reach it. So best and found are set only after this check.
      bool named = true;
      for (const auto& part : below) {
        if (part == ".") continue;
        const auto dosName = dos::DosNameOfHostName(part.string());
        if (!dosName) named = false;
        if (dosName) components.push_back(*dosName);
      }
      if (!named) continue;
      found = true;
      best = depth;
      place.drive = d;
      place.folder = root;
      place.components = std::move(components);
    }
    if (!found) {
      why = target + " is on no drive; give the drive its folder is in with --drive, as in --drive C=FOLDER";
      return std::nullopt;
    }
  }
  // Holds for both ways of naming the target: the manifest is read through a folder medium, so the
  // drive must be a host folder.
  std::error_code ec;
  if (!fs::is_directory(place.folder, ec)) {
    why = "drive " + std::string(1, static_cast<char>('A' + place.drive)) + ": is no host folder";
    return std::nullopt;
  }
  return place;
}

}  // namespace

// The script is checked before it is loaded, and an error in it ends the command with all findings
// on err, warnings included. Warnings alone neither stop the listing nor are shown. The listing is
// the only thing written to out, so JSON output can be piped on.
int ListOptionsCommand(host::Dos& dos, bool json, std::ostream& out, std::ostream& err) {
  const auto bytes = ScriptBytes(dos);
  if (!bytes) {
    err << kName << "INSTALL.CFG is not in the current directory\n";
    return kExitError;
  }
  std::size_t errors = 0;
  std::size_t warnings = 0;
  const auto findings = check::CheckScript(*bytes, {});
  // The conditional picks the counter itself, so each finding raises exactly one of the two.
  for (const auto& f : findings) ++(f.severity == check::Finding::Severity::kError ? errors : warnings);
  if (errors > 0) {
    for (const auto& f : findings) err << check::FormatFinding("INSTALL.CFG", f) << "\n";
    err << "INSTALL.CFG: " << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning" : " warnings") << "\n";
    return kExitError;
  }
  // Reads the file anew through DOS, so it can still be missing here although the check above has
  // read it.
  const auto script = script::LoadScript(dos);
  if (!script) {
    err << kName << "INSTALL.CFG is not in the current directory\n";
    return kExitError;
  }
  const OptionListing listing = ListOptions(*script, ProposedSource(dos), ProposedTarget(dos, *script));
  out << (json ? ListingJson(listing) : ListingText(listing));
  // The code for success, though nothing is installed by a listing.
  return kExitInstalled;
}

namespace {

// The manifest in the target of a command, read and checked; nullopt after
// the message on err, with the exit code in `exitCode`. `refused` says what
// a refused manifest means for the command ("nothing was removed").
struct TargetManifest {
  // Where the manifest was found; it has been compared with the target the manifest itself
  // records.
  Place place;
  Manifest manifest;
  // The target's drive, its folder held open.
  std::unique_ptr<host::FolderMedium> medium;
};
// On nullopt the message is already on err, and the caller only passes exitCode on. A caller may
// act on the result without checking it again: it parsed, ManifestProblem had no objection, and it
// belongs to this very directory.
std::optional<TargetManifest> ReadTargetManifest(const host::DriveMap& drives, const std::string& target,
                                                 const std::string& command, const std::string& refused,
                                                 std::ostream& err, int& exitCode) {
  std::string why;
  const auto place = PlaceOf(drives, target, why);
  if (!place) {
    err << kName << command << ": " << why << "\n";
    // A target that cannot be found is a mistake in the command line; failures after this point
    // are plain errors.
    exitCode = kExitUsage;
    return std::nullopt;
  }
  exitCode = kExitError;
  auto held = std::make_unique<host::FolderMedium>(place->folder);
  host::FolderMedium& medium = *held;
  const std::string shown = DosPathText(place->drive, place->components);
  // Asked before the manifest is read, so that an unreadable drive folder is not reported as a
  // directory without a manifest.
  if (!medium.Present().ok()) {
    err << kName << command << ": the folder of drive " << shown.substr(0, 2) << " cannot be read\n";
    return std::nullopt;
  }
  const auto text = medium.ReadHostFile(place->components, std::string(kManifestName), kManifestMaxBytes);
  if (!text.ok()) {
    err << kName << command << ": " << shown << " (" << medium.HostPath(place->components).string()
        << ") holds no manifest of an installation (" << kManifestName << ")\n";
    return std::nullopt;
  }
  // The first problem found is the one told, and each later check runs only if those before it
  // passed, so ManifestProblem and IsManifestOf never see a manifest that failed to parse.
  ParsedManifest parsed = ParseManifest(text.value);
  std::string problem = parsed.error;
  if (problem.empty()) problem = ManifestProblem(parsed.manifest);
  // A manifest copied or moved to another directory still names its old target. Acting on it would
  // touch files by paths that are not those of this directory.
  if (problem.empty() && !IsManifestOf(parsed.manifest, place->drive, place->components))
    problem = "it is the manifest of " + DosPathText(parsed.manifest.targetDrive, parsed.manifest.target);
  if (!problem.empty()) {
    err << kName << command << ": the manifest of " << shown << " is refused, and " << refused << ": "
        << problem << "\n";
    return std::nullopt;
  }
  return TargetManifest{*place, std::move(parsed.manifest), std::move(held)};
}

}  // namespace

// The report goes to out, also when something was kept; the exit code then is kExitError, so that
// a calling script notices. With dryRun the same path is taken and Uninstall is told so.
int UninstallCommand(const host::DriveMap& drives, const std::string& target, bool dryRun, std::ostream& out,
                     std::ostream& err) {
  int exitCode = kExitError;
  const auto read = ReadTargetManifest(drives, target, "--uninstall", "nothing was removed", err, exitCode);
  if (!read) return exitCode;
  const UninstallReport report = Uninstall(*read->medium, read->manifest, dryRun);
  for (const auto& line : report.lines) out << line << "\n";
  out << kName << report.summary << "\n";
  return report.kept ? kExitError : kExitInstalled;
}

// Finds the installation, rebuilds its drives and runs its start file in DOSBox. Drives given on
// the command line hold throughout. Without them the manifest's drives are used, first if needed
// to find the target and then to run the program.
int StartCommand(const host::DriveMap& drives, bool drivesGiven, const std::string& target,
                 host::DosBoxSettings settings, const std::vector<std::string>& environment,
                 std::ostream& out, std::ostream& err) {
  constexpr const char* kCommand = "--start";
  host::DriveMap map = drives;
  std::optional<TargetManifest> read;
  int exitCode = kExitError;
  std::error_code ec;
  if (!drivesGiven && fs::is_regular_file(fs::path(target) / kManifestName, ec)) {
    // A host folder on none of the usual drives: its manifest names the
    // drives of the installation, and the target is found on them.
    host::FolderMedium folder{fs::path(target)};
    const auto text =
        folder.Present().ok()
            ? folder.ReadHostFile({}, std::string(kManifestName), kManifestMaxBytes)
            : host::MediumResult<std::string>{{}, host::MediumStatus::Error(host::kFileNotFound)};
    const ParsedManifest parsed = text.ok() ? ParseManifest(text.value) : ParsedManifest{};
    // A manifest that cannot be used is passed over without a word here, because
    // ReadTargetManifest below meets it again or fails to find the target, and gives the message.
    if (text.ok() && parsed.error.empty() && ManifestProblem(parsed.manifest).empty()) {
      map = host::DriveMap{};
      for (const auto& [drive, hostFolder] : parsed.manifest.driveFolders) map.Add(drive, hostFolder);
    }
  }
  read = ReadTargetManifest(map, target, kCommand, "nothing was started", err, exitCode);
  if (!read) return exitCode;
  // Also for a target found on the usual drives: the program must see the drive letters it was
  // installed with.
  if (!drivesGiven) {
    map = host::DriveMap{};
    for (const auto& [drive, hostFolder] : read->manifest.driveFolders) map.Add(drive, hostFolder);
  }
  // Points into read->manifest, so read must stay alive as long as start is used.
  const ManifestRecord* start = StartFileOf(read->manifest);
  if (start == nullptr) {
    err << kName << kCommand << ": the installation in "
        << DosPathText(read->place.drive, read->place.components) << " wrote no start file\n";
    return kExitError;
  }
  const std::string startText = DosPathText(start->drive, start->components);
  // Tested before the DOS machine is set up, so that a missing display gives this message and not
  // a failed start.
  if (settings.window && !host::DosBoxWindow(settings, environment)) {
    err << kName << kCommand << ": there is no display (DISPLAY or WAYLAND_DISPLAY) for DOSBox's window, so "
        << startText << " was not started; --headless runs it unseen\n";
    return kExitError;
  }
  settings.leavePrompt = true;
  host::HostDosConfig config;
  config.drives = map;
  // All components but the last, which is the file's own name: for C:\NEBEL\START.BAT the current
  // directory is \NEBEL. The record must therefore have at least one component.
  config.currentDrive = start->drive;
  // The start file runs where the installer wrote it, as the user starts it.
  config.currentDirectories[start->drive] = {start->components.begin(), start->components.end() - 1};
  config.environment = environment;
  config.programs = std::make_shared<host::DosBoxPrograms>(settings);
  host::HostDos dos(std::move(config));
  std::optional<host::ProgramNote> note;
  dos.SetProgramNotes([&note](const host::ProgramNote& n) { note = n; });
  const std::string program = cp437::FromUtf8(startText);
  const auto error = dos.Execute(program, "");
  // Looked at before the DOS error, because the note says in words why the program did not run.
  if (note) {
    err << kName << kCommand << ": " << startText << " " << note->why << "\n";
    return kExitError;
  }
  if (error != host::kOk) {
    err << kName << kCommand << ": " << startText << " could not be started (DOS error " << error << ")\n";
    return kExitError;
  }
  // The low byte of the exit word is the program's return code: 0x0102 gives 2. It is only shown;
  // the command succeeds whatever the program returned.
  out << kName << startText << " ran in DOSBox and ended with return code " << (dos.ExitWord() & 0xFF)
      << "\n";
  return kExitInstalled;
}

// Quoted for a POSIX shell, where only the single quote itself ends a quoted word. Each one is
// written as '\'' (close, escaped quote, open again), so /dos/it's becomes '/dos/it'\''s'.
std::string StartCommandLine(const fs::path& target) {
  std::string quoted = "'";
  for (const char c : target.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return "floppy-install --start " + quoted + "'";
}

// Gathers errors from parsing and from checking and prints them together; a single one means no
// answers. The file's lines must be taken before the --set words, because ResolveAnswers lets the
// later line win.
std::optional<script::Answers> LoadAnswers(host::Dos& dos, const std::optional<std::string>& fileName,
                                           const std::string& fileText, const std::vector<std::string>& sets,
                                           std::ostream& err) {
  std::vector<AnswerLine> lines;
  std::vector<std::string> errors;
  auto take = [&](AnswerText parsed) {
    errors.insert(errors.end(), parsed.errors.begin(), parsed.errors.end());
    for (auto& line : parsed.lines) lines.push_back(std::move(line));
  };
  if (fileName) {
    if (IsManifestText(fileText)) {
      // An earlier installation's manifest: its answers.
      const ParsedManifest manifest = ParseManifest(fileText);
      // A manifest keeps its answers as answer-file lines, escapes included, so they go through
      // the same parser. The line numbers in messages count the answers, not the lines of the
      // manifest, hence the "(answers)" in the origin.
      std::string text;
      for (const auto& answer : manifest.manifest.answers) text += answer + "\n";
      take(manifest.error.empty() ? ParseAnswerText(text, *fileName + " (answers)")
                                  : AnswerText{{}, {*fileName + ": " + manifest.error}});
    } else {
      take(ParseAnswerText(fileText, *fileName));
    }
  }
  for (const auto& word : sets) take(ParseSetWord(word));
  script::Answers answers;
  // Set even when there are no lines, so that a run without INSTALL.CFG is still marked as
  // answered in advance.
  answers.active = true;
  // The good lines are checked even where others are bad: every mistake
  // of the file is told in one run.
  {
    // Without a script there is nothing to check against; the installer
    // then says that INSTALL.CFG is missing.
    if (const auto script = script::LoadScript(dos)) {
      DriveFacts facts;
      // Five drives give 0x45, the letter E.
      facts.lastDrive = static_cast<char>(0x40 + host::CountDrives(dos));
      facts.directoryExists = [&dos](char drive, const std::string& path) {
        host::FindData found;
        // Asks for anything inside the directory, as in A:\DISK1\*.*. Only "path not found" means
        // that it is missing; an empty directory fails with another error and still counts as
        // there.
        const auto pattern = dos::Path::ParseBackslashes(std::string(1, drive) + ":" + path).Join("*.*");
        return dos.FindFirst(pattern.Text(), host::kAttrDirectory, found) != host::kPathNotFound;
      };
      facts.freeBytes = [&dos](char drive) { return std::int64_t{dialogs::FreeDiskSpace(dos, drive)}; };
      ResolvedAnswers resolved = ResolveAnswers(lines, *script, facts);
      errors.insert(errors.end(), resolved.errors.begin(), resolved.errors.end());
      answers = resolved.answers;
    }
  }
  if (errors.empty()) return answers;
  for (const auto& e : errors) err << kName << e << "\n";
  return std::nullopt;
}

}  // namespace fi::unattended
